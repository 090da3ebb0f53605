// Element messages delivered to one connected plug-in that reads its data
// socket in batches, through the whole server path: the producer decodes
// blocks of elements and flushes them to the plug-in's queue; the queue's
// own thread writes them in batches. The producer keeps at most `in flight`
// messages ahead of the reader (its argument), so the figure is what the
// path delivers without loss. Goal: 1,000,000 messages a second or more.
// Prints one line: figure, goal, ratio (and any drops).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <unistd.h>

#include "decode/ape_element.h"
#include "decode/decoder_outputs.h"
#include "plugins/plugin_client.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_server.h"
#include "platform/registry_file.h"

namespace {

constexpr double kGoal = 1'000'000.0;  // messages a second
constexpr int kPerBlock = 32;          // elements decoded from one block

// The plug-in side: reads 64 messages per call and counts them.
class BatchReader {
 public:
  explicit BatchReader(vx::PluginClient& client)
      : client_(client), storage_(64, std::vector<uint8_t>(kPiMaxDataMessage)),
        buffers_(storage_.begin(), storage_.end()), sizes_(storage_.size()),
        thread_([this] { Run(); }) {}
  ~BatchReader() {
    stop_.store(true);
    thread_.join();
  }
  uint64_t Received() const { return received_.load(std::memory_order_acquire); }

 private:
  void Run() {
    uint64_t received = 0;
    while (!stop_.load(std::memory_order_relaxed)) {
      const vx::BatchResult r = client_.ReadDataBatch(buffers_, sizes_, 50);
      if (r.count == 0 && !r.stop.wouldBlock) break;
      received += r.count;
      received_.store(received, std::memory_order_release);
    }
  }

  vx::PluginClient& client_;
  std::vector<std::vector<uint8_t>> storage_;
  std::vector<std::span<uint8_t>> buffers_;
  std::vector<std::size_t> sizes_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> received_{0};
  std::thread thread_;
};

void BM_BatchDeliveryToOnePlugin(benchmark::State& state) {
  const uint64_t inFlight = static_cast<uint64_t>(state.range(0));
  char tmpl[] = "/tmp/vx-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  vx::ResetPluginTables();
  vx::RegistryFile reg;
  const std::string key = std::string(vx::kPluginRegistryKey) + "\\Batch";
  reg.SetString(key, "FRIENDLYNAME", "Batch");
  reg.SetString(key, "PATH", "/bin");
  reg.SetString(key, "FILENAME", "true");
  reg.SetDword(key, "RIGHTS", PI_RIGHT_STANDALONE);
  vx::LoadPluginRegistry(reg);
  vx::StartPluginConnectionServer();

  {
    vx::PluginClient client;
    vx::PluginClientOptions o;
    o.name = "Batch";
    o.folder = dir + "/velmorantix";
    if (client.Connect(o) != vx::PluginClient::Result::Running) {
      state.SkipWithError("plug-in did not connect");
    } else {
      BatchReader reader(client);
      uint8_t data[64] = {};
      S_APE_ELEMENT pac;
      pac.Type = APE_TYPE_PAC;
      pac.Sid = 1;
      pac.Did = 2;
      pac.Length = sizeof data;
      pac.Stored = sizeof data;
      pac.Data = data;
      uint64_t sent = 0;
      const auto start = std::chrono::steady_clock::now();
      for (auto _ : state) {
        // Keep at most inFlight messages between producer and reader.
        while (sent - reader.Received() - vx::PluginDroppedMessages(1) + kPerBlock > inFlight) {
          std::this_thread::yield();
        }
        for (int i = 0; i < kPerBlock; ++i) {
          pac.SetTime(sent + static_cast<uint64_t>(i));
          vx::SendElementToPlugIns(pac);
        }
        vx::FlushPlugInMessages();
        sent += kPerBlock;
      }
      // Count what arrives of the last messages too.
      const uint64_t dropped = vx::PluginDroppedMessages(1);
      for (int i = 0; i < 5000 && reader.Received() + dropped < sent; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double rate = static_cast<double>(reader.Received()) / seconds;
      state.SetItemsProcessed(static_cast<int64_t>(reader.Received()));
      state.counters["msgs/s"] = rate;
      state.counters["goal"] = kGoal;
      state.counters["ratio"] = rate / kGoal;
      state.counters["dropped"] = static_cast<double>(dropped);
      if (g_PluginRuntime[1].Running.load() != 1) state.SkipWithError("plug-in was closed");
      std::printf("plugin batch delivery (in flight %llu): %.0f messages/s, goal %.0f, ratio %.2f, dropped %llu\n",
                  static_cast<unsigned long long>(inFlight), rate, kGoal, rate / kGoal,
                  static_cast<unsigned long long>(dropped));
      std::fflush(stdout);
    }
    client.Close();
  }
  vx::StopPluginConnectionServer();
  vx::ResetPluginTables();
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_BatchDeliveryToOnePlugin)->Arg(256)->Arg(512)->Arg(1024)->Arg(4096)->UseRealTime()->MinTime(1.0);
