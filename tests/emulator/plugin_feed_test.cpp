// Plug-ins fed from an online run against the emulated adapter: a plug-in
// with filter 0 receives element messages only, one with 0x80000000 one raw
// message per non-empty block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include <unistd.h>

#include "core/string_ids.h"
#include "core/string_table.h"
#include "emulator/scenario.h"
#include "online_fixture.h"
#include "platform/registry_file.h"
#include "plugins/plugin_client.h"
#include "plugins/plugin_pipes.h"
#include "plugins/plugin_protocol.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_server.h"

namespace vx::emu::test {
namespace {

// Counts the blocks and bytes the driver delivered.
class CountingSource : public BlockSource {
 public:
  bool Fetch(S_DRV_DATA_BLOCK& block) override {
    if (!driver_.Fetch(block)) return false;
    if (block.Length > 0) {
      nonEmptyBlocks.fetch_add(1);
      bytes.fetch_add(block.Length);
    }
    return true;
  }
  std::atomic<std::size_t> nonEmptyBlocks{0};
  std::atomic<std::size_t> bytes{0};

 private:
  DriverBlockSource driver_{kMainWindow};
};

struct Received {
  std::size_t messages = 0;
  std::size_t bytes = 0;
  std::size_t pac = 0;
  std::size_t info = 0;
  std::size_t other = 0;
};

// Reads a plug-in's data socket while the run goes on, however long a pause
// between messages lasts; after the run has ended, until enough() says all
// has come, or nothing has come for a while, or a generous bound is reached.
Received Drain(PluginClient& client, bool elements, const std::atomic<bool>& runEnded,
               const std::function<bool(const Received&)>& enough) {
  Received r;
  uint8_t buf[kPiMaxDataMessage];
  std::optional<std::chrono::steady_clock::time_point> endedAt;
  for (;;) {
    const IoResult io = client.ReadData(buf, 500);
    if (io.ok()) {
      ++r.messages;
      r.bytes += io.bytes;
      if (elements) {
        if (io.bytes >= kPiDataHeaderSize && buf[10] == kPiDataPac) ++r.pac;
        else if (io.bytes >= kPiDataHeaderSize && buf[10] == kPiDataInfo) ++r.info;
        else ++r.other;
      }
    } else if (!io.wouldBlock) {
      break;  // the socket is gone
    }
    if (!runEnded.load()) continue;
    if (!endedAt) endedAt = std::chrono::steady_clock::now();
    if (enough ? enough(r) : !io.ok()) break;
    if (std::chrono::steady_clock::now() - *endedAt > std::chrono::seconds(30)) break;
  }
  return r;
}

class PluginFeedTest : public OnlineRunTest {
 protected:
  void SetUp() override {
    OnlineRunTest::SetUp();
    char tmpl[] = "/tmp/vx-plugin-feed-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ResetPluginTables();
    ASSERT_TRUE(StartPluginConnectionServer());
    for (const char* key : {"Elements", "Raw"}) {
      const std::string k = std::string(kPluginRegistryKey) + "\\" + key;
      reg_.SetString(k, "FRIENDLYNAME", key);
      reg_.SetString(k, "PATH", "/bin");
      reg_.SetString(k, "FILENAME", "true");
      reg_.SetDword(k, "RIGHTS", PI_RIGHT_STANDALONE);
    }
    LoadPluginRegistry(reg_);
  }
  void TearDown() override {
    OnlineRunTest::TearDown();
    StopPluginConnectionServer();
    ResetPluginTables();
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }
  PluginClientOptions Options(const std::string& name, uint32_t filter) {
    PluginClientOptions o;
    o.name = name;
    o.filter = filter;
    o.folder = dir_ + "/velmorantix";
    o.timeoutMs = 5000;
    return o;
  }

  std::string dir_;
  RegistryFile reg_;
};

TEST_F(PluginFeedTest, ElementsAndRawBlocksFromTheEmulatedAdapter) {
  PluginClient elements, raw;
  ASSERT_EQ(elements.Connect(Options("Elements", kPiFilterElements)), PluginClient::Result::Running);
  ASSERT_EQ(raw.Connect(Options("Raw", kPiFilterRaw)), PluginClient::Result::Running);

  // The plug-ins read while the run goes on, as real plug-ins do. The raw
  // reader stops once it has a message for every block delivered; the
  // element reader when nothing more comes after the run.
  Received fromElements, fromRaw;
  CountingSource source;
  std::atomic<bool> runEnded{false};
  std::thread readElements([&] { fromElements = Drain(elements, true, runEnded, nullptr); });
  std::thread readRaw([&] {
    fromRaw = Drain(raw, false, runEnded,
                    [&](const Received& r) { return r.messages >= source.nonEmptyBlocks.load(); });
  });

  Connect(DefaultScenario(), /*paced=*/false, &source);
  const bool ran = RunFor(30);
  Stop();
  runEnded.store(true);
  readElements.join();
  readRaw.join();
  ASSERT_TRUE(ran);

  // The run is unpaced: on a busy machine a reader can fall behind and the
  // feed then drops messages by design (counted and reported once). Every
  // block is then either delivered or counted as dropped.
  uint64_t dropped = 0;
  for (int slot = 0; slot < static_cast<int>(kMaxPlugins); ++slot) dropped += PluginDroppedMessages(slot);
  EXPECT_GT(source.nonEmptyBlocks.load(), 0u);
  if (dropped == 0) {
    EXPECT_EQ(fromRaw.messages, source.nonEmptyBlocks.load());
    EXPECT_EQ(fromRaw.bytes, source.bytes.load());
  } else {
    EXPECT_LE(fromRaw.messages, source.nonEmptyBlocks.load());
    EXPECT_GE(fromRaw.messages + dropped, source.nonEmptyBlocks.load());
  }
  EXPECT_GT(fromElements.pac, 0u);
  EXPECT_EQ(fromElements.other, 0u);
  const std::string dropText = ResString(ids::kPluginDataDropped);
  const std::string dropPrefix = dropText.substr(0, dropText.find("%s"));
  for (const auto& c : host_.CallsOf(HostCall::Kind::Message)) {
    if (dropped > 0 && c.text.rfind(dropPrefix, 0) == 0) continue;  // the one drop report
    ADD_FAILURE() << c.text;
  }
}

}  // namespace
}  // namespace vx::emu::test
