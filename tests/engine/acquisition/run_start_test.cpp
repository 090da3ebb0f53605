// The start of a run that both front ends share, against a scripted adapter:
// the adapter's set-up never sends a speed word built from settings outside
// their ranges, the user is told why; a capture starts with the adapter's
// reset, set-up and trigger table in order, and its conclusion stops it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

#include "acquisition/data_fetch.h"
#include "acquisition/run_start.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "core/run_faults.h"
#include "core/run_state.h"
#include "driver/driver_interface.h"
#include "platform/driver_codes.h"
#include "platform/scripted_device.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

class RunStartTest : public testing::Test {
 protected:
  void SetUp() override {
    JoinDataFetchThread();
    saved_ = g_Parameters;
    SetDefaultParameters(g_Parameters);
    g_Parameters.LogActive = 0;
    g_Parameters.OperatingMode = MODE_ONLINE;
    SetHost(&host_);
    auto device = std::make_unique<ScriptedDevice>();
    device_ = device.get();
    DrvOpen(std::move(device), "velmoran-usb");
    device_->SetHandler(kFnGetBitRate, [this](std::span<const uint8_t>) {
      return ScriptedAnswer{DeviceResult{true, 0, DevicePhase::Immediate, 2},
                            {static_cast<uint8_t>(detected_), static_cast<uint8_t>(detected_ >> 8)}};
    });
  }
  void TearDown() override {
    if (DataFetchActive()) {
      RequestDataFetchStop();
      WaitDataFetchFinished(30s);
    }
    ConcludeRun(kMainWindow);
    DrvClose();
    SetHost(nullptr);
    g_ConnectState.store(RUN_IDLE);
    g_Parameters = saved_;
  }
  void SetIndexes(uint32_t bitRate, uint32_t timeout) {
    ParamsWriteLock w;
    g_Parameters.BitRateIndex = bitRate;
    g_Parameters.ExtTimeoutIndex = timeout;
  }
  std::vector<uint16_t> SpeedWordsSent() const {
    std::vector<uint16_t> words;
    for (const RecordedRequest& r : device_->Requests())
      if (r.function == kFnSetSpeed && r.in.size() == 2) words.push_back(static_cast<uint16_t>(r.in[0] | r.in[1] << 8));
    return words;
  }
  // The functions asked for, from the request with the given index on.
  std::vector<uint32_t> Functions(size_t from = 0) const {
    std::vector<uint32_t> f;
    const std::vector<RecordedRequest> requests = device_->Requests();
    for (size_t i = from; i < requests.size(); ++i) f.push_back(requests[i].function);
    return f;
  }

  S_PARAMETERS saved_{};
  RecordingHost host_;
  ScriptedDevice* device_ = nullptr;  // owned by g_hDriver
  uint16_t detected_ = kBitRateNone;
};

TEST_F(RunStartTest, OnlyIndexesInTheirRangesMakeTheSpeedWord) {
  const std::string badBitRate = "Bit rate index %s is out of range (0 to 9).\nChoose a bit rate in the settings.";
  const std::string badTimeout = "Time-out extension index %s is out of range (0 to 3).\n"
                                 "Choose a time-out extension in the settings.";
  const auto with = [](std::string text, const char* index) { return text.replace(text.find("%s"), 2, index); };
  const struct Case {
    uint32_t bitRate, timeout;
    uint16_t detected;
    BoxAnswer answer;  // to "Wrong bit rate set."
    RunStartError error;
    std::optional<uint16_t> speed;  // the word sent
    std::string told;
  } cases[] = {
      {2, 0, kBitRateNone, BoxAnswer::No, RunStartError::None, 0x02, ""},
      {9, 3, kBitRateNone, BoxAnswer::No, RunStartError::None, 0x39, ""},
      // A parameter file's indexes 12 and 7, the setting kept: once the word 0x7C.
      {12, 7, 2, BoxAnswer::No, RunStartError::BitRateOutOfRange, std::nullopt, with(badBitRate, "12")},
      {12, 7, 2, BoxAnswer::Yes, RunStartError::TimeoutOutOfRange, std::nullopt, with(badTimeout, "7")},
      {12, 3, 2, BoxAnswer::Yes, RunStartError::None, 0x32, ""},  // the detected rate mends it
      {10, 0, kBitRateNone, BoxAnswer::No, RunStartError::BitRateOutOfRange, std::nullopt, with(badBitRate, "10")},
      {0xFFFFFFFF, 0, kBitRateNone, BoxAnswer::No, RunStartError::BitRateOutOfRange, std::nullopt,
       with(badBitRate, "4294967295")},
      {2, 4, kBitRateNone, BoxAnswer::No, RunStartError::TimeoutOutOfRange, std::nullopt, with(badTimeout, "4")},
      {2, 16, kBitRateNone, BoxAnswer::No, RunStartError::TimeoutOutOfRange, std::nullopt, with(badTimeout, "16")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bitRate << " " << c.timeout << " " << c.detected);
    SetIndexes(c.bitRate, c.timeout);
    detected_ = c.detected;
    host_.SetDefaultAnswer(c.answer);
    const size_t before = SpeedWordsSent().size();
    const size_t masksBefore = device_->CountOf(kFnSetEventMask);

    const RunStartResult result = SetUpAdapterForRun(kMainWindow);
    EXPECT_EQ(result.error, c.error);
    const std::vector<uint16_t> words = SpeedWordsSent();
    if (c.speed) {
      ASSERT_EQ(words.size(), before + 1);
      EXPECT_EQ(words.back(), *c.speed);
      EXPECT_EQ(device_->CountOf(kFnSetEventMask), masksBefore + 1);
    } else {
      EXPECT_EQ(words.size(), before);  // nothing reaches the adapter
      EXPECT_EQ(device_->CountOf(kFnSetEventMask), masksBefore);
    }
    const MessageBoxRequest told = RunStartMessage(result);
    EXPECT_EQ(told.text, c.told);
    if (!c.told.empty()) {
      EXPECT_EQ(told.caption, "Error");
    }
    host_.Clear();
  }
  for (uint16_t word : SpeedWordsSent()) {
    EXPECT_LE(word & 0x0F, kMaxBitRateIndex) << word;
    EXPECT_LE(word >> 4, kMaxExtTimeoutIndex) << word;
  }
}

// A thread refused for want of address space is "Not enough memory"; one
// refused by a limit on threads says so instead.
TEST(RunStartMessages, AThreadThatCannotBeHadIsToldByWhatWasShort) {
  struct Case {
    ThreadShortage why;
    const char* first;
  };
  for (const Case c : {Case{ThreadShortage::Memory, "Not enough memory\n"},
                       Case{ThreadShortage::ThreadLimit, "A thread could not be started (limit on threads)\n"}}) {
    for (const bool online : {true, false}) {
      RunStartResult result;
      result.error = RunStartError::ThreadNotStarted;
      result.online = online;
      result.shortage = c.why;
      EXPECT_EQ(RunStartMessage(result).text,
                std::string(c.first) + (online ? "The capture could not be started." : "The replay could not be started."));
    }
  }
}

TEST_F(RunStartTest, ACaptureStartsInOrderAndItsConclusionStopsTheAdapter) {
  // Refused: the run state stays idle, no trigger table, no thread.
  SetIndexes(2, 7);
  RunStartResult result = StartRun({});
  EXPECT_EQ(result.error, RunStartError::TimeoutOutOfRange);
  EXPECT_TRUE(result.online);
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
  EXPECT_FALSE(DataFetchActive());
  EXPECT_EQ(Functions(), (std::vector<uint32_t>{kFnReset, kFnGetBitRate}));

  const size_t refusedRequests = device_->Requests().size();
  SetIndexes(2, 1);
  int stateSet = 0;
  RunStartOptions options;
  options.runStateSet = [&] {
    ++stateSet;
    EXPECT_EQ(g_ConnectState.load(), RUN_ONLINE);
  };
  result = StartRun(options);
  ASSERT_TRUE(result.Started());
  EXPECT_EQ(stateSet, 1);
  EXPECT_EQ(StartRun(options).error, RunStartError::NotIdle);
  RequestDataFetchStop();
  ASSERT_TRUE(WaitDataFetchFinished(30s));
  ConcludeRun(kMainWindow);

  // Reset, bit rate, speed, extender box, event mask, the trigger table's 512
  // register writes, the data, and the stop last.
  std::vector<uint32_t> f = Functions(refusedRequests);
  ASSERT_GE(f.size(), 5u + 512u + 1u);
  EXPECT_EQ(std::vector<uint32_t>(f.begin(), f.begin() + 5),
            (std::vector<uint32_t>{kFnReset, kFnGetBitRate, kFnSetSpeed, kFnGetAlarmOutput, kFnSetEventMask}));
  EXPECT_EQ(std::count(f.begin(), f.begin() + 5 + 512, kFnRegister), 512);
  EXPECT_EQ(f.back(), static_cast<uint32_t>(kFnStop));
  EXPECT_EQ(SpeedWordsSent(), std::vector<uint16_t>{0x12});
  ConcludeRun(kMainWindow);  // once only
  EXPECT_EQ(device_->CountOf(kFnStop), 1u);
}

TEST_F(RunStartTest, TheRunTakesItsChoicesAsValuesAndLeavesTheSettingsAsTheyWere) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("run_choices_" + std::to_string(::getpid()) + ".qar");
  std::ofstream(file) << "x";
  SetIndexes(2, 1);
  const S_PARAMETERS before = g_Parameters;  // online, no recording

  // A recording onto the chosen replay file is refused, though the settings
  // record nothing.
  RunChoices choices;
  choices.online = true;
  choices.recordToFile = true;
  choices.recordFile = file.string();
  choices.replayFile = file.string();
  RunStartOptions options;
  options.choices = choices;
  RunStartResult result = StartRun(options);
  EXPECT_EQ(result.error, RunStartError::RecordOntoReplayFile);
  EXPECT_EQ(result.file, file.string());

  // A replay, though the settings capture: the chosen file is the one opened.
  fs::remove(file);
  choices.online = false;
  options.choices = choices;
  result = StartRun(options);
  ASSERT_TRUE(result.Started());
  EXPECT_FALSE(result.online);
  ASSERT_TRUE(WaitDataFetchFinished(30s));
  ConcludeRun(kMainWindow);
  EXPECT_NE(LastRunFaults() & kRunFaultReplayNotOpened, 0u);

  EXPECT_EQ(std::memcmp(&before, &g_Parameters, sizeof before), 0);

  // Choices not filled in are the run's own defaults (a capture that records
  // nothing), never the settings': settings that replay a file start none.
  {
    ParamsWriteLock w;
    g_Parameters.OperatingMode = MODE_SIMULATION;
    SetParamText(g_Parameters.SimulationFileName, file.string());
  }
  result = StartRun(RunStartOptions{});
  EXPECT_TRUE(result.online);
  ASSERT_TRUE(result.Started());
  RequestDataFetchStop();
  ASSERT_TRUE(WaitDataFetchFinished(30s));
  ConcludeRun(kMainWindow);
}

}  // namespace
}  // namespace vx
