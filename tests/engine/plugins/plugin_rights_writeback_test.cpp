// The rights dialog's OK: rights to the plug-ins connected on their own and
// into the registry, only into the subkeys the table was loaded from.
#include <gtest/gtest.h>

#include "core/recording_host.h"
#include "platform/registry_file.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_runtime.h"

using namespace vx;

namespace {

class RightsWriteBack : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(&host_);
    ResetPluginTables();
  }
  void TearDown() override {
    ResetPluginTables();
    SetHost(nullptr);
  }
  static std::string Key(const std::string& name) { return std::string(kPluginRegistryKey) + "\\" + name; }
  void Register(const std::string& key, const std::string& friendly, uint32_t rights) {
    reg_.SetString(Key(key), "FRIENDLYNAME", friendly);
    reg_.SetString(Key(key), "PATH", "/opt/plugins");
    reg_.SetString(Key(key), "FILENAME", key);
    reg_.SetDword(Key(key), "RIGHTS", rights);
  }
  uint32_t StoredRights(const std::string& key) const { return reg_.Find(Key(key), "RIGHTS")->dword; }

  RecordingHost host_;
  RegistryFile reg_;
};

TEST_F(RightsWriteBack, OnlyTheSubkeysTheTableCameFromGetTheirRights) {
  Register("Alpha", "Alpha", PI_RIGHT_LOCAL);
  Register("Beta", "Beta", PI_RIGHT_LOCAL);
  ASSERT_FALSE(LoadPluginRegistry(reg_));
  ASSERT_EQ(g_PluginCount.load(), 2);
  // Registered after the start: not in the table, even with a taken name.
  Register("Gamma", "ALPHA", 0);
  SetPluginRights(0, PI_RIGHT_LOCAL | PI_RIGHT_TOGGLE_LOCAL);
  EXPECT_TRUE(WritePluginRights(reg_));
  EXPECT_EQ(StoredRights("Alpha"), PI_RIGHT_LOCAL | PI_RIGHT_TOGGLE_LOCAL);
  EXPECT_EQ(StoredRights("Beta"), PI_RIGHT_LOCAL);
  EXPECT_EQ(StoredRights("Gamma"), 0u);
  EXPECT_FALSE(WritePluginRights(reg_));  // nothing left to change
}

TEST_F(RightsWriteBack, ASubkeyWithoutAStringNameIsReportedAndLeftAlone) {
  Register("Alpha", "Alpha", PI_RIGHT_LOCAL);
  ASSERT_FALSE(LoadPluginRegistry(reg_));
  reg_.SetDword(Key("Alpha"), "FRIENDLYNAME", 5);
  SetPluginRights(0, PI_RIGHT_STANDALONE);
  EXPECT_FALSE(WritePluginRights(reg_));
  EXPECT_EQ(StoredRights("Alpha"), PI_RIGHT_LOCAL);
  const auto boxes = host_.CallsOf(HostCall::Kind::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Pluginrights not written to registry.");
}

TEST_F(RightsWriteBack, APluginConnectedOnItsOwnTakesTheNewRights) {
  Register("Alpha", "Alpha", PI_RIGHT_STANDALONE);
  ASSERT_FALSE(LoadPluginRegistry(reg_));
  // Slot 5 runs a copy of Alpha (connected on its own); slot 6 is free.
  for (int slot : {5, 6}) {
    CopyTableText(g_PluginRuntime[slot].KeyName, "alpha");
    g_PluginTable[slot] = g_PluginTable[0];
  }
  g_PluginRuntime[5].Running.store(1);
  SetPluginRights(0, PI_RIGHT_STANDALONE | PI_RIGHT_TOGGLE_REMOTE);
  CopyRightsToConnectedSlots();
  EXPECT_EQ(PluginRights(5), PI_RIGHT_STANDALONE | PI_RIGHT_TOGGLE_REMOTE);
  EXPECT_EQ(PluginRights(6), PI_RIGHT_STANDALONE);
}

}  // namespace
