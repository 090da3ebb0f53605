// The data fetch thread driven by a scripted block source and the recording host.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "acquisition/block_sources.h"
#include "acquisition/data_fetch.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "core/run_faults.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "driver/driver_interface.h"
#include "platform/driver_codes.h"
#include "platform/named_sync.h"
#include "platform/scripted_device.h"
#include "support/address_limit.h"
#include "support/scripted_source.h"

using namespace vx;
using namespace std::chrono_literals;

namespace {

// Makes a block of time wraps, each of which moves the time base on by kWrapTicks, so the time
// reached tells how many words were decoded. 256 wraps fill the 1,024 bytes of payload.
S_DRV_DATA_BLOCK WrapBlock(std::size_t wraps, uint8_t fill = 0) {
  S_DRV_DATA_BLOCK b;
  for (std::size_t i = 0; i < wraps; ++i) WriteRawElement(&b.Payload[4 * i], {ELEM_TIME_WRAP, 0, 0});
  b.Length = static_cast<uint16_t>(4 * wraps);
  b.FillLevel = fill;
  return b;
}

using test::ScriptedSource;

// Runs the fetch thread against a source the test supplies. Run state lives in globals, so each
// test starts from known values and leaves no thread behind.
class DataFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A thread left from an earlier test has to be gone before the globals it uses are reset.
    JoinDataFetchThread();
    g_Parameters = S_PARAMETERS{};
    g_ConnectState.store(RUN_SIMULATION);
    g_bStopDataFetch.store(0);
    g_nBitRateCheckState.store(0);
    g_bResetNodeErrors.store(0);
    g_SramLoad.store(0);
    g_SramPeak.store(0);
    // A start time other than 0 shows whether a run adds to the time base or replaces it.
    g_TimeBase.store(1'000 * kTicksPerSecond);
    SetHost(&host_);
  }
  void TearDown() override {
    RequestDataFetchStop();
    // A run does not end while a check is under way, so the state is cleared before the wait.
    g_nBitRateCheckState.store(0);
    WaitDataFetchFinished(5s);
    JoinDataFetchThread();
    // The fetch thread calls the host until its very end, so the host is taken away after the
    // join.
    SetHost(nullptr);
    g_ConnectState.store(RUN_IDLE);
  }

  // Runs to the end of a finite source.
  void RunToEnd(BlockSource& source, uint32_t mode = RUN_SIMULATION) {
    // The mode is set before the start because the run reads it to tell a capture from a replay.
    g_ConnectState.store(mode);
    ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &source));
    ASSERT_TRUE(WaitDataFetchFinished(10s));
    // The finished event is set before the host hears RunFinished; the join makes sure that call
    // has been recorded too.
    JoinDataFetchThread();
  }

  RecordingHost host_;
};

bool IsNotice(const HostCall& c, WindowNotice n) {
  return c.kind == HostCall::Kind::Notify && c.wParam == static_cast<uint32_t>(n);
}

}  // namespace

TEST_F(DataFetchTest, RunsStartBlocksAndExitInOrder) {
  ScriptedSource source;
  source.Add(WrapBlock(3));
  source.Add(WrapBlock(2));
  const uint64_t start = g_TimeBase.load();
  RunToEnd(source);

  // Three wraps and two wraps add up to five, with nothing lost between the blocks.
  EXPECT_EQ(g_TimeBase.load(), start + 5 * kWrapTicks);
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
  EXPECT_EQ(g_bStopDataFetch.load(), 0u);
  EXPECT_TRUE(OpenNamedEvent(kDataFetchFinishedEvent)->IsSet());
  EXPECT_FALSE(DataFetchActive());

  const auto calls = host_.Calls();
  auto find = [&](auto pred) {
    // Gives the position of the first matching call, or the number of calls if there is none.
    return std::find_if(calls.begin(), calls.end(), pred) - calls.begin();
  };
  const auto clearInactive = find([](const HostCall& c) { return IsNotice(c, WindowNotice::NetMapClearInactive); });
  const auto globalStat = find([](const HostCall& c) { return c.kind == HostCall::Kind::Post && c.message == WM_GLOBAL_STAT_UPDATE; });
  const auto nodeStat = find([](const HostCall& c) { return c.kind == HostCall::Kind::Post && c.message == WM_NODE_STAT_UPDATE; });
  const auto statRefresh = find([](const HostCall& c) { return IsNotice(c, WindowNotice::StatRequestUpdate); });
  const auto cancelFp = find([](const HostCall& c) { return IsNotice(c, WindowNotice::FingerprintCancelCreation); });
  // With the comparisons below, this also proves that the three calls before it were found: each
  // must lie at a smaller position.
  ASSERT_LT(statRefresh, static_cast<std::ptrdiff_t>(calls.size()));
  EXPECT_LT(clearInactive, globalStat);
  EXPECT_LT(globalStat, nodeStat);
  EXPECT_LT(nodeStat, statRefresh);
  EXPECT_LT(statRefresh, cancelFp);
  EXPECT_EQ(calls.back().kind, HostCall::Kind::RunFinished);
  EXPECT_EQ(host_.CountNotices(WindowNotice::ReplayTime), 1u);  // replay: the time is shown once more
}

TEST_F(DataFetchTest, MalformedLengthsAreStreamErrorsAndNothingIsReadPastTheBlock) {
  struct Case {
    uint16_t length;
    uint64_t wrapsDecoded;
  };
  // Length 6 holds one whole word. 1028 and 0xFFFF exceed the payload, so decoding stops at its
  // 256 words.
  for (const Case c : {Case{6, 1}, Case{1028, 256}, Case{0xFFFF, 256}}) {
    SCOPED_TRACE(c.length);
    host_.Clear();
    g_TimeBase.store(0);
    ScriptedSource source;
    // The payload is full of wraps whatever the length says, so a wrong word count shows up in the
    // time base.
    S_DRV_DATA_BLOCK b = WrapBlock(256);
    b.Length = c.length;
    source.Add(b);
    source.Add(WrapBlock(10));  // never reached: the run ends after the bad block
    RunToEnd(source);
    EXPECT_EQ(g_TimeBase.load(), c.wrapsDecoded * kWrapTicks);
    // A second fetch would mean that the run went on after the stream error.
    EXPECT_EQ(source.Fetches(), 1u);
    const auto errors = host_.ErrorTexts();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Detected fatal VEL MORANTIX event stream error");
    EXPECT_EQ(LastRunFaults(), kRunFaultStreamError);
  }
}

TEST_F(DataFetchTest, EmptyBlocksStillRunTheBlockEnd) {
  ScriptedSource source(/*endless=*/true);
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &source));
  ASSERT_TRUE(host_.WaitFor([&](const auto&) { return source.Fetches() > 5; }, 5000));
  // Several empty blocks have passed without a net map update, so the one awaited below is due to
  // the flag.
  EXPECT_EQ(host_.CountPosts(WM_NETMAP_UPDATE), 0u);
  g_bResetNodeErrors.store(1);  // the net map asks for its error flags to be cleared
  ASSERT_TRUE(host_.WaitFor([](const auto& calls) {
    return std::any_of(calls.begin(), calls.end(), [](const HostCall& c) {
      return c.kind == HostCall::Kind::Post && c.message == WM_NETMAP_UPDATE;
    });
  }, 5000));
  // The flag is a one-time request: the block end posts the update and takes it back to 0.
  EXPECT_EQ(g_bResetNodeErrors.load(), 0u);
  EXPECT_TRUE(DataFetchActive());
  RequestDataFetchStop();
  EXPECT_TRUE(WaitDataFetchFinished(5s));
}

TEST_F(DataFetchTest, FillLevelsAreTakenFromBlocksLongerThanTwoWords) {
  ScriptedSource source;
  // The highest level sits in the block that is too short, so a peak of 200 would reveal that it
  // was sampled.
  source.Add(WrapBlock(2, 200));  // 8 bytes: not sampled
  source.Add(WrapBlock(3, 90));
  source.Add(WrapBlock(3, 40));
  RunToEnd(source);
  // The later 40 replaces the current load but does not lower the peak.
  EXPECT_EQ(g_SramPeak.load(), 90);
  EXPECT_EQ(g_SramLoad.load(), 0);  // the run's end clears the current load
}

TEST_F(DataFetchTest, StopWaitsForARunningBitRateCheck) {
  ScriptedSource source(/*endless=*/true);
  g_ConnectState.store(RUN_ONLINE);
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &source));
  // State 2 keeps the run alive: the stop below is noted, but the thread goes on until the state
  // is 0 again.
  g_nBitRateCheckState.store(2);  // a check thread is asking the user
  RequestDataFetchStop();
  // Taken after the stop request, so any growth shows blocks fetched while the run was waiting to
  // end.
  const std::size_t before = source.Fetches();
  EXPECT_FALSE(WaitDataFetchFinished(200ms));
  EXPECT_GT(source.Fetches(), before);  // still fetching and decoding
  g_nBitRateCheckState.store(0);        // the user answered
  EXPECT_TRUE(WaitDataFetchFinished(5s));
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
}

TEST_F(DataFetchTest, ARequestedCheckIsDroppedByAStopAndAFailedStartReturnsToIdle) {
  ScriptedSource source(/*endless=*/true);
  g_ConnectState.store(RUN_ONLINE);
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &source));
  // 1 asks the fetch thread to start a check, unlike 2, which says that one is running.
  g_nBitRateCheckState.store(1);
  // Without a check thread to start, the request goes back to idle.
  ASSERT_TRUE(host_.WaitFor([](const auto&) { return g_nBitRateCheckState.load() == 0; }, 5000));
  // The state is 0 again by now, so nothing holds this stop back.
  RequestDataFetchStop();
  EXPECT_TRUE(WaitDataFetchFinished(5s));
  EXPECT_EQ(g_nBitRateCheckState.load(), 0u);
}

TEST_F(DataFetchTest, AStopBeforeTheStartDoesNotEndTheNewRun) {
  ScriptedSource source(/*endless=*/true);
  // The start must clear this flag, or the new run would end at its first look at it.
  g_bStopDataFetch.store(1);  // late stop request of an earlier run
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &source));
  // The refused start leaves the first run and its source as they are.
  EXPECT_FALSE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &source));  // runs never overlap
  EXPECT_FALSE(WaitDataFetchFinished(100ms));
  EXPECT_TRUE(DataFetchActive());
  RequestDataFetchStop();
  EXPECT_TRUE(WaitDataFetchFinished(5s));
}

TEST_F(DataFetchTest, AReplayThatCannotOpenItsFileEndsThroughTheNormalExit) {
  std::snprintf(g_Parameters.SimulationFileName, sizeof g_Parameters.SimulationFileName,
                "/nonexistent-folder/none.qar");
  g_ConnectState.store(RUN_SIMULATION);
  // With no source given, the run opens the file named in the parameters. That happens on the
  // fetch thread, so the start itself succeeds and the failure shows in the host's texts and the
  // run's faults.
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}));
  ASSERT_TRUE(WaitDataFetchFinished(10s));
  JoinDataFetchThread();  // RunFinished comes after the event
  EXPECT_EQ(host_.ErrorTexts(), std::vector<std::string>{"Simulationfile not opened"});
  EXPECT_EQ(LastRunFaults(), kRunFaultReplayNotOpened);
  EXPECT_EQ(host_.CallsOf(HostCall::Kind::RunFinished).size(), 1u);
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
}

TEST_F(DataFetchTest, AReplayReadsWholeWordsOfItsFile) {
  const auto path = std::filesystem::temp_directory_path() / "vx_fetch_replay.qar";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Writes one element as it stands in a file: code, data, then the 16-bit word low byte first.
    auto put = [&](uint8_t a, uint8_t b, uint16_t w) {
      const uint8_t bytes[4] = {a, b, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
      std::fwrite(bytes, 1, 4, f);
    };
    // Header: items, the start time 2^48 + 5, items, then 768 node-map words
    // (code 0xF3), which are header data and never decoded.
    for (int i = 0; i < 7; ++i) put(ELEM_FILE_SETTING, static_cast<uint8_t>(i), 1);
    // The start time comes in four 16-bit parts, highest first: 1, 0, 0, 5 gives 1 x 2^48 + 5.
    put(ELEM_META, 0, 1);
    put(ELEM_META, 1, 0);
    put(ELEM_META, 2, 0);
    put(ELEM_META, 3, 5);
    // The last header word leaves the tick at 0, so the body's wrap words
    // synchronise the decoder (a wrap with a kept tick is ignored until then).
    for (uint8_t item : {0x10, 0x11, 0x08, 0x05, 0x06, 0x07, 0x09}) put(ELEM_FILE_SETTING, item, 0);
    // 7 + 4 + 7 words come before these, so the header has 786 words or 3,144 bytes, and the body
    // must start exactly behind it.
    for (int i = 0; i < 768; ++i) put(ELEM_EXTENDER_BOX, 0x41, 0x4242);
    // Body: 1,030 bytes, a block of 1,024 bytes and one of 4; the last 2 bytes are no word.
    for (int i = 0; i < 257; ++i) put(ELEM_TIME_WRAP, 0, 0);
    // The cut word has the code of a wrap, so decoding it would add a 258th wrap to the time.
    const uint8_t tail[2] = {ELEM_TIME_WRAP, 0};
    std::fwrite(tail, 1, 2, f);
    std::fclose(f);
  }
  std::snprintf(g_Parameters.SimulationFileName, sizeof g_Parameters.SimulationFileName, "%s", path.c_str());
  g_TimeBase.store(0);
  g_ConnectState.store(RUN_SIMULATION);
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}));
  ASSERT_TRUE(WaitDataFetchFinished(10s));
  // The replay takes its time from the header, not from the 0 stored above, and adds one wrap for
  // each whole body word.
  EXPECT_EQ(g_TimeBase.load(), (1ull << 48) + 5 + 257 * kWrapTicks);
  EXPECT_TRUE(host_.ErrorTexts().empty());
  EXPECT_EQ(LastRunFaults(), 0u);
  std::filesystem::remove(path);
}

TEST_F(DataFetchTest, AFileTooShortForAHeaderIsCorrupt) {
  const auto path = std::filesystem::temp_directory_path() / "vx_fetch_short.qar";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("too short", f);
    std::fclose(f);
  }
  std::snprintf(g_Parameters.SimulationFileName, sizeof g_Parameters.SimulationFileName, "%s", path.c_str());
  // As with a file that cannot be opened, the start succeeds and the run then ends by itself with
  // the fault.
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}));
  ASSERT_TRUE(WaitDataFetchFinished(10s));
  EXPECT_EQ(host_.ErrorTexts(), std::vector<std::string>{"Simulation file corrupt"});
  EXPECT_EQ(LastRunFaults(), kRunFaultReplayCorrupt);
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
  std::filesystem::remove(path);
}

TEST_F(DataFetchTest, ThousandStartStopCyclesFromAnotherThread) {
  ScriptedSource source(/*endless=*/true);
  source.Add(WrapBlock(1));
  // The controller thread counts its failures here, and the test's own thread checks the sum after
  // the join.
  std::atomic<int> failures{0};
  std::thread controller([&] {
    for (int i = 0; i < 1000; ++i) {
      // Both modes take turns, so captures and replays each follow the other.
      g_ConnectState.store(i % 2 ? RUN_ONLINE : RUN_SIMULATION);
      if (!StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &source)) ++failures;
      // The stop follows at once and may reach the thread before its first fetch; the run must end
      // properly all the same.
      RequestDataFetchStop();
      if (!WaitDataFetchFinished(10s)) {
        ++failures;
        // A run that did not finish would make each further start fail, so the loop gives up.
        break;
      }
      JoinDataFetchThread();
      if (g_ConnectState.load() != RUN_IDLE) ++failures;
    }
  });
  controller.join();
  EXPECT_EQ(failures.load(), 0);
  // Each run reports its end once, however early it was stopped.
  EXPECT_EQ(host_.CallsOf(HostCall::Kind::RunFinished).size(), 1000u);
}

// A host whose run-finished handler does what a window does at once: it asks
// whether the run is still active and starts the next one.
class RestartingHost : public RecordingHost {
 public:
  void RunFinished() override {
    RecordingHost::RunFinished();
    // Records what a window would see at this moment: the run must already count as over, or an
    // immediate restart would be refused.
    activeInHandler.push_back(DataFetchActive());
    connectStateInHandler.push_back(g_ConnectState.load());
    // The count limits the restarts; without it each run's end would start another.
    if (restarts > 0) {
      --restarts;
      // The handler runs on the fetch thread here; a window's handler runs
      // on the GUI thread, which is where the next start is made.
      restarter = std::thread([this] {
        g_ConnectState.store(RUN_SIMULATION);
        restarted = StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, source);
      });
    }
  }
  std::vector<bool> activeInHandler;
  std::vector<uint32_t> connectStateInHandler;
  int restarts = 0;
  // Borrowed from the test, which keeps the source alive until both runs are over.
  BlockSource* source = nullptr;
  // Has to be joined before the host is destroyed, since a std::thread that is still joinable ends
  // the program.
  std::thread restarter;
  std::atomic<bool> restarted{false};
};

TEST_F(DataFetchTest, TheRunIsNoLongerActiveWhenRunFinishedComes) {
  RestartingHost host;
  SetHost(&host);
  ScriptedSource source;
  source.Add(WrapBlock(2));
  host.source = &source;
  host.restarts = 1;
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &source));
  ASSERT_TRUE(host.WaitFor([](const auto& calls) {
    return std::count_if(calls.begin(), calls.end(),
                         [](const HostCall& c) { return c.kind == HostCall::Kind::RunFinished; }) == 2;
  }, 10000));
  // The handler has started this thread by now, as the second RunFinished can come from no other
  // run than the one it began.
  host.restarter.join();
  WaitDataFetchFinished(10s);
  JoinDataFetchThread();
  // The local host is about to go out of scope, so the fixture's host is put back once no fetch
  // thread is left to call it.
  SetHost(&host_);
  EXPECT_TRUE(host.restarted.load());  // an immediate reconnect is accepted
  EXPECT_EQ(host.activeInHandler, (std::vector<bool>{false, false}));
  EXPECT_EQ(host.connectStateInHandler, (std::vector<uint32_t>{RUN_IDLE, RUN_IDLE}));
}

// Memory that runs out on the run's thread (here: in the source's fetch of
// the second block) ends the run whole and is told; the program goes on and
// the next run starts.
TEST_F(DataFetchTest, MemoryThatRunsOutInABlockEndsTheRunAndIsTold) {
  if (!test::kAddressLimitTestable) GTEST_SKIP() << "forked child under a sanitizer";
  class FailingSource : public BlockSource {
   public:
    bool Fetch(S_DRV_DATA_BLOCK& block) override {
      // The first fetch delivers a block, so the failure strikes a run that is already under way.
      if (++fetches_ == 2) throw std::bad_alloc();
      block = WrapBlock(2);
      return true;
    }

   private:
    int fetches_ = 0;
  };
  // The body runs in a forked child, where test assertions would not reach the parent. It returns
  // a number instead: 0 for success, or 10 to 17 for the step that failed. The room is 1 TiB; the
  // memory error itself comes from the throw in Fetch.
  const int code = test::RunWithAddressRoom(uint64_t{1} << 40, [&] {
    FailingSource failing;
    if (!StartDataFetch(S_DATA_FETCH_PARAM{}, &failing)) return 10;
    if (!WaitDataFetchFinished(10s)) return 11;
    JoinDataFetchThread();
    if (g_ConnectState.load() != RUN_IDLE || DataFetchActive()) return 12;
    if (!(LastRunFaults() & kRunFaultNoMemory)) return 13;
    const auto calls = host_.Calls();
    std::vector<std::string> boxes;
    for (const HostCall& c : calls)
      if (c.kind == HostCall::Kind::Message) boxes.push_back(c.text);
    // Exactly one message may appear: the user is told once, with no other box beside it.
    if (boxes != std::vector<std::string>{"Not enough memory\nThe run has been ended."}) return 14;
    if (calls.empty() || calls.back().kind != HostCall::Kind::RunFinished) return 15;
    // The next run is not held up by the last one.
    ScriptedSource next;
    next.Add(WrapBlock(1));
    g_ConnectState.store(RUN_SIMULATION);
    if (!StartDataFetch(S_DATA_FETCH_PARAM{}, &next) || !WaitDataFetchFinished(10s)) return 16;
    JoinDataFetchThread();
    // The faults belong to the latest run, so the memory fault of the first must be gone after a
    // good one.
    return LastRunFaults() == 0 ? 0 : 17;
  });
  EXPECT_EQ(code, 0);
}

// Makes a block of token passes for the given nodes at ticks 1, 2, 3 and so on, so that time moves
// forward within the block.
S_DRV_DATA_BLOCK IttBlock(std::initializer_list<uint8_t> dids) {
  S_DRV_DATA_BLOCK b;
  std::size_t i = 0;
  for (uint8_t did : dids) {
    WriteRawElement(&b.Payload[4 * i], {ELEM_ITT, did, static_cast<uint16_t>(i + 1)});
    ++i;
  }
  b.Length = static_cast<uint16_t>(4 * i);
  return b;
}

TEST_F(DataFetchTest, AFilterChangedDuringARunChangesWhatIsStoredFromTheNextBlock) {
  // Ties the ring to this scope: it is destroyed when the test returns, also after a failed
  // assertion.
  struct RingGuard {
    RingGuard() { CreateApeRing(100); }
    ~RingGuard() { DestroyApeRing(); }
  } ringGuard;
  g_ApeTimedRecordingLive = S_TIMED_RECORDING{};
  g_bApeRecording.store(1);
  g_Parameters.ApeRecordFilter = 0;  // nothing is recorded at the start
  ScriptedSource source(/*endless=*/true);
  source.Add(IttBlock({1, 2, 3}));
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &source));
  // The second fetch comes after the first block was decoded.
  ASSERT_TRUE(host_.WaitFor([&](const auto&) { return source.Fetches() >= 2; }, 5000));
  // The first block was decoded with the recording on but the filter at 0, so nothing was stored.
  EXPECT_EQ(TheApeRing()->Count(), 0u);
  {
    // The fetch thread reads the parameters while it runs, so the change is made under the write
    // lock. The lock's scope ends before the next block is added.
    ParamsWriteLock write;
    g_Parameters.ApeRecordFilter = 0xFF;
  }
  source.Add(IttBlock({4, 5, 6}));
  ASSERT_TRUE(host_.WaitFor([&](const auto&) { return TheApeRing()->Count() >= 2; }, 5000));
  RequestDataFetchStop();
  ASSERT_TRUE(WaitDataFetchFinished(10s));
  JoinDataFetchThread();
  ASSERT_EQ(TheApeRing()->Count(), 2u);  // the last ITT was still pending
  for (uint32_t i = 0; i < 2; ++i) {
    ApeSlotCopy c;
    ASSERT_TRUE(TheApeRing()->ReadSlot(i, c));
    // The stored passes are 4 and 5. None of the first block is among them, not even pass 3, which
    // was its last.
    EXPECT_EQ(c.element.Did, 4 + i);
  }
}

// A capture whose source hands out its blocks in order and runs an action
// before handing out each (on the fetch thread, outside the block's section).
namespace {
// The action of a step runs after the previous block has been dealt with and before its own block
// is handed out. When the steps are used up, Fetch returns false and the run ends.
class ActionSource : public BlockSource {
 public:
  struct Step {
    std::function<void()> before;
    S_DRV_DATA_BLOCK block;
  };
  explicit ActionSource(std::vector<Step> steps) : steps_(std::move(steps)) {}
  bool Fetch(S_DRV_DATA_BLOCK& block) override {
    if (next_ == steps_.size()) return false;
    Step& step = steps_[next_++];
    if (step.before) step.before();
    block = step.block;
    return true;
  }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};
}  // namespace

TEST_F(DataFetchTest, IttCaptureSwitchedOnDuringACaptureReachesTheAdapterAtTheBlocksEndAndStays) {
  auto owned = std::make_unique<ScriptedDevice>();
  // DrvOpen takes over the device, so this plain pointer is kept for looking at its requests. It
  // may be used until DrvClose.
  ScriptedDevice* device = owned.get();
  DrvOpen(std::move(owned), "velmoran-usb");
  // Lists the event masks sent so far, in order; each is two bytes, low byte first.
  const auto masks = [device] {
    std::vector<uint32_t> sent;
    for (const RecordedRequest& r : device->Requests())
      if (r.function == kFnSetEventMask && r.in.size() == 2) sent.push_back(r.in[0] | r.in[1] << 8);
    return sent;
  };
  S_DRV_DATA_BLOCK box;  // the extender box comes and goes
  WriteRawElement(&box.Payload[0], {ELEM_EXTENDER_BOX, 0, 1});
  WriteRawElement(&box.Payload[4], {ELEM_EXTENDER_BOX, 0, 0});
  box.Length = 8;
  std::vector<std::vector<uint32_t>> seenAtFetch;
  // Notes the masks known at each fetch. Entry n therefore shows what had been sent by the end of
  // the block before it.
  const auto look = [&] { seenAtFetch.push_back(masks()); };
  ActionSource source({
      {look, IttBlock({1, 2})},
      {[&] {
         look();
         ParamsWriteLock write;  // "Yes" to switching the ITT captures on
         g_Parameters.IttAlwaysOn = 1;
         g_Parameters.IttFirstNodeAlwaysOn = 1;
       },
       IttBlock({3, 4})},
      {look, WrapBlock(1)},
      {look, box},
      {look, WrapBlock(1)},
  });
  RunToEnd(source, RUN_ONLINE);
  // Read before DrvClose, because the device and its list of requests go away with it.
  const std::vector<uint32_t> sent = masks();
  DrvClose();

  constexpr uint32_t kBits = 24, kAllItt = 1, kFirstNode = 2, kBox = 32;
  // 1 + 2 + 24 = 27: both capture bits on top of the bits that are in each mask sent here.
  const std::vector<uint32_t> on = {kAllItt + kFirstNode + kBits};
  ASSERT_EQ(seenAtFetch.size(), 5u);
  // The first block changed nothing, so no mask was sent by its end.
  EXPECT_TRUE(seenAtFetch[1].empty());
  EXPECT_EQ(seenAtFetch[2], on);  // at the end of the block the change came in
  EXPECT_EQ(seenAtFetch[3], on);  // once
  // The masks are 27, then 59 with the box, then 27 again without it. Both changes are sent
  // although they came in one block, and the capture bits stay set throughout.
  EXPECT_EQ(sent, (std::vector<uint32_t>{kAllItt + kFirstNode + kBits, kAllItt + kFirstNode + kBits + kBox,
                                            kAllItt + kFirstNode + kBits}));
}

TEST(ReadRecordBlock, AFileOf1030BytesGivesBlocksOf1024And4ThenTheEnd) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes(1030, 0x11);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  S_DRV_DATA_BLOCK b;
  // A value left from before, to show that the read replaces it: a file holds no fill level, so 0
  // is reported.
  b.FillLevel = 9;
  ASSERT_TRUE(vx::ReadRecordBlock(f, b));
  EXPECT_EQ(b.Length, 1024);
  EXPECT_EQ(b.FillLevel, 0);
  ASSERT_TRUE(vx::ReadRecordBlock(f, b));
  // 1,030 - 1,024 leaves 6 bytes, of which one whole word is used.
  EXPECT_EQ(b.Length, 4);
  // The 2 bytes that remain are less than a word and count as the end of the file.
  EXPECT_FALSE(vx::ReadRecordBlock(f, b));
  std::fclose(f);
}
