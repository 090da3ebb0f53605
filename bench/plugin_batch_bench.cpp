// Element messages delivered to one connected plug-in that reads its data
// socket in batches, through the whole server path: the producer decodes
// blocks of elements and flushes them to the plug-in's queue; the queue's
// own thread writes them in batches. The producer keeps at most `in flight`
// messages ahead of the reader (a quarter, half and nearly all of the queue), so the figure is what the
// path delivers without loss. Goal: 1,000,000 messages a second or more.
// Prints one line per pass: figure, goal, ratio, drops, and the socket's own
// ceiling on this machine (the same messages sent and received in batches
// with nothing else around them) with the ratio to it.
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_plugin.h"
#include "bench/bench_report.h"
#include "decode/ape_element.h"
#include "decode/decoder_outputs.h"
#include "platform/registry_file.h"
#include "platform/seqpacket.h"
#include "plugins/plugin_client.h"
#include "plugins/plugin_feed.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_senders.h"
#include "plugins/plugin_server.h"

namespace vx::bench {
namespace {

constexpr double kGoal = 1e6;      // messages a second
constexpr int kPerBlock = 32;      // elements decoded from one block
constexpr int kDataBytes = 64;     // data bytes of each packet
// An element message: data header, SID, DID, length, the data.
constexpr std::size_t kMessageSize = kPiDataHeaderSize + 4 + kDataBytes;
constexpr uint64_t kMessages = 1'000'000;  // one timed pass
constexpr double kMaxSeconds = 5.0;        // a pass ends early on a very slow machine

// The plug-in side: reads up to 64 messages per call and counts them.
class BatchReader {
 public:
  explicit BatchReader(PluginClient& client)
      : client_(client),
        storage_(64, std::vector<uint8_t>(kPiMaxDataMessage)),
        buffers_(storage_.begin(), storage_.end()),
        sizes_(storage_.size()),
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
      const BatchResult r = client_.ReadDataBatch(buffers_, sizes_, 50);
      if (r.count == 0 && !r.stop.wouldBlock) break;
      received += r.count;
      received_.store(received, std::memory_order_release);
    }
  }

  PluginClient& client_;
  std::vector<std::vector<uint8_t>> storage_;
  std::vector<std::span<uint8_t>> buffers_;
  std::vector<std::size_t> sizes_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> received_{0};
  std::thread thread_;
};

// The socket alone: one thread sends the same messages in batches of 64
// with sendmmsg, another receives them with recvmmsg. What the system's
// socket path carries at most on this machine.
double SocketCeiling(uint64_t count) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  const UniqueFd sender(fds[0]), receiver(fds[1]);
  const std::vector<uint8_t> message(kMessageSize, 0x5A);
  const std::vector<std::span<const uint8_t>> batch(64, std::span<const uint8_t>(message));
  const auto start = Clock::now();
  std::thread reader([&] {
    std::vector<std::vector<uint8_t>> storage(64, std::vector<uint8_t>(kPiMaxDataMessage));
    const std::vector<std::span<uint8_t>> buffers(storage.begin(), storage.end());
    std::vector<std::size_t> sizes(buffers.size());
    for (uint64_t got = 0; got < count;) {
      const BatchResult r = ReceivePackets(receiver.get(), buffers, sizes);
      got += r.count;
      if (r.count == 0 && (!r.stop.wouldBlock || WaitReadable(receiver.get(), 1000) != WaitResult::Ready)) break;
    }
  });
  for (uint64_t sent = 0; sent < count;) {
    const BatchResult r = SendPackets(sender.get(), std::span(batch).first(std::min<uint64_t>(64, count - sent)));
    sent += r.count;
    if (r.count == 0 && (!r.stop.wouldBlock || WaitWritable(sender.get(), 1000) != WaitResult::Ready)) break;
  }
  reader.join();
  return static_cast<double>(count) / SecondsSince(start);
}

// One pass with at most inFlight messages between producer and reader.
void Pass(uint64_t inFlight) {
  const std::string name = "plug-in batch delivery (" + std::to_string(inFlight) + " in flight)";
  PluginClient client;
  if (!ConnectBenchPlugin(client, "Batch")) {
    PrintLine(name, "failed", "-", "the plug-in did not connect");
    return;
  }
  uint64_t sent = 0, received = 0, dropped = 0;
  double seconds = 0;
  {
    BatchReader reader(client);
    uint8_t data[kDataBytes] = {};
    S_APE_ELEMENT pac;
    pac.Type = APE_TYPE_PAC;
    pac.Sid = 1;
    pac.Did = 2;
    pac.Length = sizeof data;
    pac.Stored = sizeof data;
    pac.Data = data;
    const auto start = Clock::now();
    while (sent < kMessages && SecondsSince(start) < kMaxSeconds) {
      while (sent - reader.Received() - PluginDroppedMessages(1) + kPerBlock > inFlight &&
             SecondsSince(start) < kMaxSeconds) {
        std::this_thread::yield();
      }
      for (int i = 0; i < kPerBlock; ++i) {
        pac.SetTime(sent + static_cast<uint64_t>(i));
        SendElementToPlugIns(pac);
      }
      FlushPlugInMessages();
      sent += kPerBlock;
    }
    // The last messages count once they arrive.
    dropped = PluginDroppedMessages(1);
    for (auto t = Clock::now(); reader.Received() + dropped < sent && SecondsSince(t) < 2.0;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    seconds = SecondsSince(start);
    received = reader.Received();
  }
  const bool running = g_PluginRuntime[1].Running.load() == 1;
  client.Close();
  StopPluginConnectionServer();
  ResetPluginTables();

  const double rate = static_cast<double>(received) / seconds;
  const double ceiling = SocketCeiling(kMessages);
  PrintLine(name, Fixed(rate / 1e6, 3) + " M messages/s", ">= " + Fixed(kGoal / 1e6, 0) + " M messages/s",
            Fixed(rate / kGoal, 3) + " to goal (dropped " + std::to_string(dropped) + (running ? "" : ", plug-in closed") +
                "; socket alone " + Fixed(ceiling / 1e6, 3) + " M/s, " +
                Fixed(ceiling > 0 ? rate / ceiling : 0.0, 2) + " of it)");
}

// In flight: a quarter, half and nearly all of the queue (less one batch).
void Run() {
  for (const std::size_t inFlight :
       {PluginFeed::kCapacity / 4, PluginFeed::kCapacity / 2, PluginFeed::kCapacity - PluginFeed::kBatch}) {
    Pass(inFlight);
  }
}

const Register reg(41, "plugin batch", Run);

}  // namespace
}  // namespace vx::bench
