// The log's run entries: every "Logstart" a run writes gets its "Logend", and
// a run that wrote no start writes no end; the log then reopens without a
// corruption report.
#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <string>
#include <vector>

#include "acquisition/data_fetch.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "core/run_state.h"
#include "files/log_run.h"
#include "files/log_store.h"
#include "support/scripted_source.h"
#include "support/temp_folder.h"

using namespace vx;
using namespace std::chrono_literals;

namespace {

S_DRV_DATA_BLOCK WrapBlock() {
  S_DRV_DATA_BLOCK b;
  WriteRawElement(&b.Payload[0], {ELEM_TIME_WRAP, 0, 0});
  b.Length = 4;
  return b;
}

class RunLogPairingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    JoinDataFetchThread();
    saved_ = g_Parameters;
    g_Parameters = S_PARAMETERS{};
    SetParamText(g_Parameters.LogFileName, dir_.File("log.qal"));
    g_Parameters.LogActive = 1;
    g_Parameters.LogClasses = 0xF;
    g_LogMaxPages.store(1000);
    g_LogItemCount.store(0);
    g_AlarmOutputState.store(0);
    g_bStopDataFetch.store(0);
    SetHost(&host_);
  }
  void TearDown() override {
    RequestDataFetchStop();
    WaitDataFetchFinished(5s);
    JoinDataFetchThread();
    g_Log.Close();
    SetHost(nullptr);
    g_ConnectState.store(RUN_IDLE);
    g_Parameters = saved_;
  }

  // A replay of a short scripted stream from the given time base.
  void ScriptedReplay(uint64_t timeBase) {
    test::ScriptedSource source;
    source.Add(WrapBlock());
    Run(timeBase, &source);
  }
  // A replay of the simulation file (none: it cannot be opened).
  void FileReplay(uint64_t timeBase) {
    SetParamText(g_Parameters.SimulationFileName, dir_.File("missing.qar"));
    Run(timeBase, nullptr);
  }
  void Run(uint64_t timeBase, BlockSource* source) {
    g_TimeBase.store(timeBase);
    g_ConnectState.store(RUN_SIMULATION);
    ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, source));
    ASSERT_TRUE(WaitDataFetchFinished(10s));
    JoinDataFetchThread();
  }

  // The run entries of the log file as it reads back after a restart.
  std::vector<uint32_t> RunEntries() {
    // A log with no entry at all is refused for viewing: nothing to read.
    if (std::filesystem::file_size(dir_.File("log.qal")) == 0) return {};
    uint32_t count = 0;
    EXPECT_TRUE(g_Log.Open(false, dir_.File("log.qal").c_str(), &count, true));
    std::vector<uint32_t> types;
    for (uint32_t i = 0; i < count; ++i) {
      S_LOG_ENTRY e;
      EXPECT_TRUE(g_Log.ReadEntry(e, i, 0));
      if (e.Type == LOG_LOGSTART || e.Type == LOG_LOGEND) types.push_back(e.Type);
    }
    g_Log.Close();
    return types;
  }

  bool CorruptionReported() const {
    for (const HostCall& c : host_.CallsOf(HostCall::Kind::Message))
      if (c.text == "Log file is corrupted") return true;
    return false;
  }

  test::TempFolder dir_;
  RecordingHost host_;
  S_PARAMETERS saved_{};
};

}  // namespace

TEST_F(RunLogPairingTest, AReplayThatCannotOpenItsFileLeavesNoHalfRun) {
  ScriptedReplay(5'000 * kTicksPerSecond);
  FileReplay(5'000 * kTicksPerSecond + 100);  // the time base of the run before
  ScriptedReplay(6'000 * kTicksPerSecond);
  EXPECT_EQ(RunEntries(), (std::vector<uint32_t>{LOG_LOGSTART, LOG_LOGEND, LOG_LOGSTART, LOG_LOGEND}));
  EXPECT_FALSE(CorruptionReported());
}

TEST_F(RunLogPairingTest, TheEndFollowsTheStartWhateverTheLogSettingsDoMeanwhile) {
  struct Case {
    const char* what;
    bool started;          // the run's start was logged
    uint32_t activeAtEnd;  // LogActive when the run ends
    std::vector<uint32_t> entries;
  };
  const Case cases[] = {
      {"a logged run", true, 1, {LOG_LOGSTART, LOG_LOGEND}},
      {"the log switched off during the run", true, 0, {LOG_LOGSTART, LOG_LOGEND}},
      {"a run that logged no start", false, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Parameters.LogActive = 1;
    g_Parameters.LogClearOnConnect = 1;
    g_TimeBase.store(3'000 * kTicksPerSecond);
    LogRun run;
    if (c.started) {
      LogRunStart(run);
    } else {
      g_Log.Open(true, dir_.File("log.qal").c_str(), nullptr, false);
    }
    g_Parameters.LogActive = c.activeAtEnd;
    LogRunEnd(run, g_TimeBase.load() + kWrapTicks);
    g_Log.Close();
    EXPECT_EQ(RunEntries(), c.entries);
  }
}
