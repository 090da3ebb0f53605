// Element messages delivered to one connected plug-in that reads its data
// socket in batches, through the whole server path: the producer decodes
// blocks of elements and flushes them to the plug-in's queue; the queue's
// own thread writes them in batches. The producer keeps at most `in flight`
// messages ahead of the reader (its argument), so the figure is what the
// path delivers without loss. Goal: 1,000,000 messages a second or more.
// Prints one line per pass: figure, goal, ratio, drops, and the socket's own
// ceiling on this machine (the same messages sent and received in batches
// with nothing else around them) with the ratio to it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "decode/ape_element.h"
#include "decode/decoder_outputs.h"
#include "plugins/plugin_client.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_server.h"
#include "platform/registry_file.h"
#include "platform/seqpacket.h"
#include "plugins/plugin_feed.h"

namespace {

constexpr double kGoal = 1'000'000.0;  // messages a second
constexpr int kPerBlock = 32;          // elements decoded from one block
constexpr int kDataBytes = 64;         // data bytes of each packet
// An element message: data header, SID, DID, length, the data.
constexpr std::size_t kMessageSize = kPiDataHeaderSize + 4 + kDataBytes;
constexpr int64_t kBlocks = 1'000'000 / kPerBlock;  // one timed pass of about a million messages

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

// The socket alone, measured in the same run: one thread sends batches of
// 64 messages of the same size with sendmmsg, another receives them with
// recvmmsg. What the system's socket path carries at most on this machine.
double RawSocketCeiling(std::size_t messageSize, uint64_t count) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  const vx::UniqueFd sender(fds[0]), receiver(fds[1]);
  std::vector<uint8_t> message(messageSize, 0x5A);
  const std::vector<std::span<const uint8_t>> batch(64, std::span<const uint8_t>(message));
  const auto start = std::chrono::steady_clock::now();
  std::thread reader([&] {
    std::vector<std::vector<uint8_t>> storage(64, std::vector<uint8_t>(kPiMaxDataMessage));
    const std::vector<std::span<uint8_t>> buffers(storage.begin(), storage.end());
    std::vector<std::size_t> sizes(buffers.size());
    for (uint64_t got = 0; got < count;) {
      const vx::BatchResult r = vx::ReceivePackets(receiver.get(), buffers, sizes);
      if (r.count == 0 && (!r.stop.wouldBlock || vx::WaitReadable(receiver.get(), 1000) != vx::WaitResult::Ready)) break;
      got += r.count;
    }
  });
  for (uint64_t sent = 0; sent < count;) {
    const vx::BatchResult r = vx::SendPackets(sender.get(), std::span(batch).first(std::min<uint64_t>(64, count - sent)));
    sent += r.count;
    if (r.count == 0 && (!r.stop.wouldBlock || vx::WaitWritable(sender.get(), 1000) != vx::WaitResult::Ready)) break;
  }
  reader.join();
  return static_cast<double>(count) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
      uint8_t data[kDataBytes] = {};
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
      const double ceiling = RawSocketCeiling(kMessageSize, 1'000'000);
      state.counters["socket_ceiling"] = ceiling;
      std::printf(
          "plugin batch delivery (%llu in flight): %.0f messages/s, goal %.0f, ratio %.2f; dropped %llu; "
          "socket alone %.0f messages/s, ratio to it %.2f\n",
          static_cast<unsigned long long>(inFlight), rate, kGoal, rate / kGoal,
          static_cast<unsigned long long>(dropped), ceiling, ceiling > 0 ? rate / ceiling : 0.0);
      std::fflush(stdout);
    }
    client.Close();
  }
  vx::StopPluginConnectionServer();
  vx::ResetPluginTables();
  std::filesystem::remove_all(dir);
}

}  // namespace

// In flight: up to a quarter, half and nearly all of the queue (less one batch).
BENCHMARK(BM_BatchDeliveryToOnePlugin)
    ->Arg(vx::PluginFeed::kCapacity / 4)
    ->Arg(vx::PluginFeed::kCapacity / 2)
    ->Arg(vx::PluginFeed::kCapacity - vx::PluginFeed::kBatch)
    ->Iterations(kBlocks)
    ->UseRealTime();
