// Plug-in delivery: PAC element messages from the data fetch thread's
// senders to one connected plug-in over the real sockets, the plug-in
// reading on its own thread, for about two wall seconds. The figure is what
// the plug-in received per second; goal 1 M messages a second.
#include <atomic>
#include <filesystem>
#include <thread>

#include "bench/bench_plugin.h"
#include "bench/bench_report.h"
#include "decode/ape_element.h"
#include "decode/decoder_outputs.h"
#include "platform/registry_file.h"
#include "plugins/plugin_client.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_senders.h"
#include "plugins/plugin_server.h"

namespace vx::bench {
namespace {

constexpr double kGoal = 1e6;
constexpr int kPerBlock = 32;  // elements decoded from one block

void Run() {
  PluginClient client;
  if (!ConnectBenchPlugin(client, "Bench")) {
    PrintLine("plug-in delivery", "failed", "-", "the plug-in did not connect");
    return;
  }
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> received{0};
  std::thread reader([&] {
    uint8_t buf[kPiMaxDataMessage];
    while (!stop.load()) {
      if (client.ReadData(buf, 50).ok()) received.fetch_add(1, std::memory_order_relaxed);
    }
  });

  uint8_t data[64] = {};
  S_APE_ELEMENT pac;
  pac.Type = APE_TYPE_PAC;
  pac.Sid = 1;
  pac.Did = 2;
  pac.Length = sizeof data;
  pac.Stored = sizeof data;
  pac.Data = data;
  uint64_t sent = 0;
  const auto start = Clock::now();
  while (SecondsSince(start) < 2.0) {
    for (int i = 0; i < kPerBlock; ++i) {
      pac.SetTime(sent++);
      SendElementToPlugIns(pac);
    }
    FlushPlugInMessages();
  }
  const double sendSeconds = SecondsSince(start);
  // What is on its way still counts, once it arrives.
  uint64_t last = received.load();
  for (auto t = Clock::now(); SecondsSince(t) < 1.0 && last < sent;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t now = received.load();
    if (now == last) break;
    last = now;
  }
  const double seconds = SecondsSince(start);
  const bool running = g_PluginRuntime[1].Running.load() == 1;
  const uint64_t dropped = PluginDroppedMessages(1);
  stop.store(true);
  reader.join();
  const uint64_t got = received.load();
  client.Close();
  StopPluginConnectionServer();
  ResetPluginTables();

  const double rate = static_cast<double>(got) / seconds;
  PrintLine("plug-in delivery (one plug-in, PAC 64 bytes)", Fixed(rate / 1e6, 3) + " M messages/s",
            ">= " + Fixed(kGoal / 1e6, 0) + " M messages/s",
            Fixed(rate / kGoal, 3) + " to goal (sent " + Fixed(static_cast<double>(sent) / sendSeconds / 1e6, 3) +
                " M/s, lost " + std::to_string(sent - got) + ", counted as dropped " + std::to_string(dropped) +
                (running ? "" : ", plug-in closed") + ")");
}

const Register reg(40, "plugin", Run);

}  // namespace
}  // namespace vx::bench
