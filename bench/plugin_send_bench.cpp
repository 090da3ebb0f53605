// Element messages to one connected plug-in over a real socket, with the
// plug-in reading on its own thread. Goal: 200,000 element messages a
// second or more.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "decode/ape_element.h"
#include "decode/decoder_outputs.h"
#include "plugins/plugin_client.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_server.h"
#include "platform/registry_file.h"

// Sets up its own folder, registration and server, then times only the sending loop; the reader
// thread drains the socket meanwhile.
static void BM_ElementMessagesToOnePlugin(benchmark::State& state) {
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char tmpl[] = "/tmp/vx-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  // Set before the server starts; the client's folder below is built from the same directory.
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  vx::ResetPluginTables();
  vx::RegistryFile reg;
  const std::string key = std::string(vx::kPluginRegistryKey) + "\\Bench";
  reg.SetString(key, "FRIENDLYNAME", "Bench");
  reg.SetString(key, "PATH", "/bin");
  reg.SetString(key, "FILENAME", "true");
  reg.SetDword(key, "RIGHTS", PI_RIGHT_STANDALONE);
  vx::LoadPluginRegistry(reg);
  vx::StartPluginConnectionServer();

  vx::PluginClient client;
  vx::PluginClientOptions o;
  o.name = "Bench";
  o.folder = dir + "/velmorantix";
  if (client.Connect(o) != vx::PluginClient::Result::Running) {
    state.SkipWithError("plug-in did not connect");
    vx::StopPluginConnectionServer();
    return;
  }
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> received{0};
  std::thread reader([&] {
    uint8_t buf[kPiMaxDataMessage];
    // The flag is looked at between reads, so the join below waits for the current read to end.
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
  constexpr int kPerBlock = 32;  // elements decoded from one block
  // One iteration is a block of 32 messages and one flush, so 1,000 iterations count as 32,000
  // items. The count is of messages handed to the sender, not of those the reader got.
  for (auto _ : state) {
    for (int i = 0; i < kPerBlock; ++i) {
      pac.SetTime(static_cast<uint64_t>(i));
      vx::SendElementToPlugIns(pac);
    }
    vx::FlushPlugInMessages();
  }
  state.SetItemsProcessed(state.iterations() * kPerBlock);
  // Checked before Close, while a stopped plug-in can still be told from the normal shutdown.
  if (g_PluginRuntime[1].Running.load() != 1) state.SkipWithError("plug-in was closed");

  // The reader uses client, so it must be joined before client is closed.
  stop.store(true);
  reader.join();
  client.Close();
  vx::StopPluginConnectionServer();
  vx::ResetPluginTables();
  std::filesystem::remove_all(dir);
}
// Wall time sets the rate, since the sending thread's CPU time would leave out any time it spends
// waiting.
BENCHMARK(BM_ElementMessagesToOnePlugin)->UseRealTime()->MinTime(1.0);
