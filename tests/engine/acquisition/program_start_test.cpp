// The program's start-up and end that both front ends share: the settings
// from the default parameter file, the element ring, the log, the node map;
// what could not be done comes back, and the end frees and writes what the
// start-up made.
#include <gtest/gtest.h>

#include <filesystem>

#include "acquisition/program_start.h"
#include "core/file_info.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "files/log_store.h"
#include "files/node_map.h"
#include "files/parameter_file.h"
#include "network/stat_entry.h"
#include "network/status_indicators.h"
#include "platform/folders.h"
#include "support/temp_folder.h"

namespace vx {
namespace {

class ProgramStartTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_Parameters;
    SetHost(&host_);
  }
  void TearDown() override {
    if (g_Log.IsOpen()) g_Log.Close();
    DestroyApeRing();
    SetHost(nullptr);
    g_Parameters = saved_;
  }
  // A parameter file with a small ring and the log and node map in the folder.
  std::string WriteParameterFile(bool clearLogAtStart) {
    S_PARAMETERS p;
    SetDefaultParameters(p);
    p.ApeBufferSize = 64;
    p.LogClearAtStart = clearLogAtStart ? 1 : 0;
    SetParamText(p.LogFileName, dir_.File("start.qal"));
    SetParamText(p.NodeMapFileName, dir_.File("start.qan"));
    const std::string path = dir_.File("default.qai");
    EXPECT_TRUE(CParameterFile().Write(path, p));
    return path;
  }

  // Entries in the log file of the parameter file, as an earlier session left them.
  void WriteLogEntries(uint32_t entries) {
    ASSERT_TRUE(g_Log.Open(true, dir_.File("start.qal").c_str(), nullptr, false));
    const LogFilter all{true, 0xFFFFFFFFu};
    for (uint32_t i = 0; i < entries; ++i) {
      S_LOG_ENTRY e{1000u + i, LOG_LOGSTART};
      ASSERT_TRUE(g_Log.Write(e, all));
    }
    g_Log.Close();
  }

  test::TempFolder dir_;
  RecordingHost host_;
  S_PARAMETERS saved_{};
};

TEST_F(ProgramStartTest, TheStartUpSaysWhatItCouldNotDoAndTheEndWritesTheSettings) {
  // No parameter file: the defaults, whatever the block held, told as
  // settings not read.
  const std::string file = WriteParameterFile(false);
  ProgramStartOptions options;
  options.parameterFile = dir_.File("missing.qai");
  options.startPluginServer = false;
  S_PARAMETERS defaults;
  SetDefaultParameters(defaults);
  {
    ParamsWriteLock w;
    g_Parameters.ApeBufferSize = 1;
  }
  ProgramStart start = StartUpProgram(options);
  EXPECT_FALSE(start.settingsRead);
  EXPECT_EQ(g_Parameters.ApeBufferSize, defaults.ApeBufferSize);
  EXPECT_FALSE(start.pluginServerStarted);
  if (g_Log.IsOpen()) g_Log.Close();
  DestroyApeRing();

  // The parameter file: its ring, its log (opened, with its entries), its
  // node map (written with the decimal IDs when asked); the front end's own
  // start-up comes after them.
  options.parameterFile = file;
  options.writeMissingNodeMap = true;
  bool frontEndRan = false;
  options.beforePluginServer = [&](const ProgramStart& soFar) {
    frontEndRan = true;
    EXPECT_TRUE(soFar.ring.created);
    EXPECT_NE(TheApeRing(), nullptr);
    EXPECT_TRUE(g_Log.IsOpen());
  };
  start = StartUpProgram(options);
  EXPECT_TRUE(frontEndRan);
  EXPECT_TRUE(start.settingsRead);
  EXPECT_EQ(g_Parameters.ApeBufferSize, 64u);
  EXPECT_TRUE(start.ring.created);
  EXPECT_FALSE(start.ring.reduced);
  EXPECT_TRUE(start.logOpened);
  EXPECT_FALSE(start.nodeMapRead);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("start.qan")));

  // The end: log closed, ring freed, the settings written where asked.
  {
    ParamsWriteLock w;
    g_Parameters.ApeBufferSize = 128;
  }
  bool frontEndEnded = false;
  ProgramEndOptions end;
  end.parameterFile = dir_.File("saved.qai");
  end.beforeStoresGo = [&] {
    frontEndEnded = true;
    EXPECT_NE(TheApeRing(), nullptr);
  };
  EXPECT_TRUE(EndProgram(end));
  EXPECT_TRUE(frontEndEnded);
  EXPECT_FALSE(g_Log.IsOpen());
  EXPECT_EQ(TheApeRing(), nullptr);
  S_PARAMETERS written{};
  ASSERT_TRUE(CParameterFile().Read(end.parameterFile, written));
  EXPECT_EQ(written.ApeBufferSize, 128u);

  // Started again, the node map file written above is read.
  start = StartUpProgram(options);
  EXPECT_TRUE(start.nodeMapRead);
}

// The log of the parameter file at the start: kept with its entries, or
// emptied when the settings say so (the program without windows relies on
// the emptied log holding only its own run).
TEST_F(ProgramStartTest, TheLogIsEmptiedAtTheStartOnlyWhenTheSettingsSaySo) {
  struct Case {
    bool clearLogAtStart;
    uint32_t entriesAfter;
  };
  for (const Case c : {Case{false, 3}, Case{true, 0}}) {
    SCOPED_TRACE(c.clearLogAtStart ? "emptied at the start" : "kept");
    ProgramStartOptions options;
    options.parameterFile = WriteParameterFile(c.clearLogAtStart);
    options.startPluginServer = false;
    WriteLogEntries(3);
    const ProgramStart start = StartUpProgram(options);
    EXPECT_TRUE(start.settingsRead);
    EXPECT_TRUE(start.logOpened);
    EXPECT_EQ(start.logEntries, c.entriesAfter);
    EXPECT_EQ(g_LogItemCount.load(), c.entriesAfter);
    EXPECT_EQ(std::filesystem::file_size(dir_.File("start.qal")), c.entriesAfter * sizeof(S_LOG_ENTRY));
    // The next open finds what the start-up left.
    uint32_t count = 99;
    if (g_Log.IsOpen()) g_Log.Close();
    ASSERT_TRUE(g_Log.Open(false, dir_.File("start.qal").c_str(), &count, false));
    EXPECT_EQ(count, c.entriesAfter);
    g_Log.Close();
    EndProgram(ProgramEndOptions{});
  }
}

// What an earlier start in the same process left (a run's indicators, a
// timed recording, a replay file's header, counted statistics) is gone when
// the start-up returns, for both front ends alike.
TEST_F(ProgramStartTest, TheStartUpBeginsFromAResetRunState) {
  ProgramStartOptions options;
  options.parameterFile = WriteParameterFile(false);
  options.startPluginServer = false;
  {
    ParamsWriteLock w;
    g_RecordTimedRecording.TimedActive = 1;
    g_ApeTimedRecordingLive.TimedActive = 1;
  }
  g_NetStatus.store(3);
  g_nActiveNodes.store(7);
  std::atomic<uint32_t>* seen[] = {&g_bTimeoutSeen, &g_bReconSeen, &g_bDataOverflowSeen, &g_bFpgaErrorSeen};
  for (auto* flag : seen) flag->store(1);
  S_FILE_INFO info{};
  info.Serial = 1234;
  g_FileInfo.Set(info);
  g_StatNode[5][0].Value = 99;
  g_StatNode[200][kNodeStatRows - 1].Mark = 2;
  g_ConnectState.store(RUN_SIMULATION);

  bool checked = false;
  options.beforePluginServer = [&](const ProgramStart&) {
    // The front end's own steps already find the reset state.
    checked = true;
    EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
  };
  StartUpProgram(options);
  EXPECT_TRUE(checked);
  EXPECT_EQ(g_RecordTimedRecording.TimedActive, 0u);
  EXPECT_EQ(g_ApeTimedRecordingLive.TimedActive, 0u);
  EXPECT_EQ(g_NetStatus.load(), 0u);
  EXPECT_EQ(g_nActiveNodes.load(), 0u);
  for (auto* flag : seen) EXPECT_EQ(flag->load(), 0u);
  EXPECT_EQ(g_FileInfo.Get().Serial, 0u);
  for (int node : {5, 200})
    for (int r = 0; r < kNodeStatRows; ++r) {
      EXPECT_EQ(g_StatNode[node][r].Value, g_StatNodeTemplate[r].Value) << node << " " << r;
      EXPECT_EQ(g_StatNode[node][r].Mark, g_StatNodeTemplate[r].Mark) << node << " " << r;
      EXPECT_STREQ(g_StatNode[node][r].Name, g_StatNodeTemplate[r].Name);
    }
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
}

}  // namespace
}  // namespace vx
