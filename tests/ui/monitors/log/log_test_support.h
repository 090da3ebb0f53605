// Helpers of the log window tests: parameter defaults and an idle run state
// restored after each test, the program's log store opened on a file of the
// test's own, entries to append or to write as a file.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/run_state.h"
#include "files/log_store.h"
#include "support/temp_folder.h"

namespace vx::ui {}

namespace vx::test {

using namespace vx::ui;

class LogFixture : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_Parameters;
    SetDefaultParameters(g_Parameters);
    g_Parameters.LogViewFilter = 0xFFFFFFFF;
    g_Parameters.LogAutoScroll = 0;
    g_Parameters.LogIdDisplayMode = 0;
    g_ConnectState.store(RUN_IDLE);
    g_bApeRecording.store(0);
  }
  void TearDown() override {
    g_Log.Close();
    g_LogItemCount.store(0);
    g_ConnectState.store(RUN_IDLE);
    g_Parameters = saved_;
  }

  // The program's log on a new file of this test, written as a run does.
  void OpenLog(const std::string& name = "log.qal") {
    path_ = dir_.File(name);
    uint32_t count = 0;
    ASSERT_TRUE(g_Log.Open(true, path_.c_str(), &count, false));
    g_LogItemCount.store(count);
  }
  // n entries of a type, times step apart; node parameters from 1 to 250.
  static void Append(uint32_t n, uint64_t firstTime, uint64_t step = 1000, uint32_t type = LOG_NODE_IN) {
    for (uint32_t i = 0; i < n; ++i) {
      S_LOG_ENTRY e{firstTime + i * step, type};
      e.Param2 = LogNode(static_cast<uint8_t>(i % 250 + 1));
      ASSERT_TRUE(WriteLogEntry(e, LogFilter{true, 0xF}));
    }
  }
  // A log file of these entries as they stand (any order of times).
  std::string WriteLogFile(const std::string& name, const std::vector<S_LOG_ENTRY>& entries) {
    std::vector<uint8_t> bytes(entries.size() * kLogEntrySize);
    for (std::size_t i = 0; i < entries.size(); ++i) vx::WriteLogEntry(entries[i], bytes.data() + i * kLogEntrySize);
    const std::string path = dir_.File(name);
    WriteAll(path, bytes);
    return path;
  }

  TempFolder dir_;
  std::string path_;
  S_PARAMETERS saved_;
};

}  // namespace vx::test
