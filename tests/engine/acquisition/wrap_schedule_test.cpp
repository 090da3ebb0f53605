// The wrap schedule, the meta words of record files, replay positioning and
// replay points, on a run state driven word by word.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "acquisition/block_sources.h"
#include "acquisition/stream_control.h"
#include "acquisition/fetch_run.h"
#include "core/timed_recording.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "core/replay_points.h"
#include "core/run_state.h"
#include "files/record_to_file.h"
#include "network/node_state.h"
#include "platform/clock.h"
#include "support/temp_folder.h"

using namespace vx;

namespace {

// A temporary file of the given number of zero bytes (closed by the test).
std::FILE* FileOfZeros(std::size_t size) {
  // The file position is left at the end of the zeros, so a caller that reads must rewind first. A
  // failed tmpfile gives null, which the callers assert against.
  std::FILE* file = std::tmpfile();
  if (file) {
    const std::vector<uint8_t> bytes(size, 0);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
  }
  return file;
}

// The tests call the wrap, meta word and positioning handlers directly on local FetchRun objects,
// with no fetch thread. What the handlers share through globals is reset both before and after
// each test.
class WrapScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(&host_);
    g_Parameters = S_PARAMETERS{};
    g_bStopDataFetch.store(0);
    g_nBitRateCheckState.store(0);
    g_bReorganizeRecordFile.store(0);
    g_ReplayPointIndex.store(0);
    FreeReplayPoints();
    savedTimeBase_ = g_TimeBase.load();
  }
  void TearDown() override {
    SetHost(nullptr);
    g_bStopDataFetch.store(0);
    g_nBitRateCheckState.store(0);
    g_bReorganizeRecordFile.store(0);
    g_ReplayPointIndex.store(0);
    FreeReplayPoints();
    g_TimeBase.store(savedTimeBase_);  // a replay jump moves it
  }
  uint64_t savedTimeBase_ = 0;

  // The wrap counts at which each message was first posted.
  std::map<uint32_t, uint16_t> FirstPosts(FetchRun& run, int wraps) {
    std::map<uint32_t, uint16_t> first;
    for (int i = 0; i < wraps; ++i) {
      // Only the calls added by this one wrap are looked at. The count is read after the handler
      // has raised it, so the first wrap is number 1.
      const std::size_t before = host_.Calls().size();
      HandleTimeWrap(run);
      const auto calls = host_.Calls();
      for (std::size_t c = before; c < calls.size(); ++c)
        if (calls[c].kind == HostCall::Kind::Post) first.emplace(calls[c].message, run.wrapCount);
    }
    return first;
  }

  RecordingHost host_;
};

}  // namespace

// The run of 320 wraps is long enough to pass the latest first job, the bit-rate check at 280.
TEST_F(WrapScheduleTest, FirstRefreshesComeAtTheirWrapCounts) {
  FetchRun online;
  online.online = true;
  const auto first = FirstPosts(online, 320);
  EXPECT_EQ(first.at(WM_SRAM_LOAD_UPDATE), 25);
  EXPECT_EQ(first.at(WM_INDICATORS_UPDATE), 50);
  EXPECT_EQ(first.at(WM_GLOBAL_STAT_UPDATE), 45);
  EXPECT_EQ(first.at(WM_NODE_STAT_UPDATE), 40);
  EXPECT_EQ(g_nBitRateCheckState.load(), 1u);  // requested at W = 280
  EXPECT_EQ(online.clock.Base(), 320 * kWrapTicks);
  EXPECT_EQ(online.pacingClock, 320 * kWrapTicks);

  host_.Clear();
  FetchRun replay;
  const auto replayFirst = FirstPosts(replay, 320);
  EXPECT_EQ(replayFirst.count(WM_SRAM_LOAD_UPDATE), 0u);  // load bars only online
  EXPECT_EQ(replayFirst.at(WM_INDICATORS_UPDATE), 50);
  // The slider is due when W + 20 is a multiple of 200, first at 180.
  EXPECT_TRUE(replay.sliderRefresh);                      // W = 180
  // Pacing is due when W + 50 is a multiple of 305, first at 255. Nothing calls PaceReplay here,
  // so the deadline stays set.
  EXPECT_NE(replay.pacingUntilMs, 0u);                     // W = 255
}

TEST_F(WrapScheduleTest, NoCheckIsRequestedWhileStoppingOrInAReplay) {
  FetchRun online;
  online.online = true;
  g_bStopDataFetch.store(1);
  // 300 wraps pass W = 280, where an online run that is not stopping would ask for the check.
  FirstPosts(online, 300);
  EXPECT_EQ(g_nBitRateCheckState.load(), 0u);
  // The stop flag is cleared so that only the replay mode can hold back the request in the second
  // half.
  g_bStopDataFetch.store(0);
  FetchRun replay;
  FirstPosts(replay, 300);
  EXPECT_EQ(g_nBitRateCheckState.load(), 0u);
}

TEST_F(WrapScheduleTest, TheWrapCountIsSixteenBit) {
  FetchRun run;
  run.wrapCount = 65535;
  HandleTimeWrap(run);
  EXPECT_EQ(run.wrapCount, 0);
}

TEST_F(WrapScheduleTest, PacingFollowsRecordedTimeOrSleepsFiveMilliseconds) {
  FetchRun run;
  // One wrap short of a pacing point, so that a single call reaches W = 255.
  run.wrapCount = 254;
  run.pacingClock = MonotonicMs() * kTicksPerMs;
  HandleTimeWrap(run);  // W = 255: pacing without real time
  // The time is read after the handler, so a deadline 5 ms past the handler's own reading can be
  // at most 5 ms ahead of it.
  const uint64_t now = MonotonicMs();
  EXPECT_GE(run.pacingUntilMs, now);
  EXPECT_LE(run.pacingUntilMs, now + 5);

  run.realtimeReplay = true;
  run.pacingUntilMs = 0;
  run.wrapCount = 254;
  run.pacingClock = (MonotonicMs() + 60'000) * kTicksPerMs;  // data a minute ahead of the clock
  HandleTimeWrap(run);
  // The wrap has already moved pacingClock on by kWrapTicks, and the deadline comes from that new
  // value.
  EXPECT_EQ(run.pacingUntilMs, run.pacingClock / kTicksPerMs);
  // The flag has to be set before PaceReplay, which would otherwise wait out the minute on the
  // real clock.
  g_bStopDataFetch.store(1);  // a stop ends the sleep at once
  PaceReplay(run);
  EXPECT_EQ(run.pacingUntilMs, 0u);

  run.pacingUntilMs = 0;
  run.wrapCount = 254;
  run.pacingClock = 0;  // decoding is behind real time: no sleep
  HandleTimeWrap(run);
  EXPECT_EQ(run.pacingUntilMs, 0u);
}

TEST_F(WrapScheduleTest, ReplayPointsAreCollectedEveryMinuteOfDataTime) {
  test::TempFolder dir;
  FetchRun run;
  run.online = true;
  // A recording whose file has taken its header.
  g_RecordTimedRecording = S_TIMED_RECORDING{};
  BeginRecordRun(run.record, true, 0);
  OpenRecordFile(run.record, dir.File("points.qar"), "");
  RecordBlock(run.record, run.clock, S_DRV_DATA_BLOCK{});
  // The wraps below write no blocks, so the replay point must hold exactly this position.
  const long written = run.record.FilePosition();
  ASSERT_GT(written, 0);
  ASSERT_TRUE(run.record.ReplayPointsEnabled());
  // Both times start at 1000, so the minute is measured from the last point and not from zero.
  run.clock.SetBase(1000);
  run.lastReplayPointTime = 1000;
  // 1,200,000,000 / 65,536 gives 18,310 whole wraps, which is 35,840 ticks short of a minute; wrap
  // 18,311 is the first past it.
  const int wrapsPerMinute = 1'200'000'000 / 65'536 + 1;  // the first wrap past 60 s
  for (int i = 0; i < wrapsPerMinute - 1; ++i) HandleTimeWrap(run);
  EXPECT_EQ(ReplayPointCount(), 0u);
  HandleTimeWrap(run);
  ASSERT_EQ(ReplayPointCount(), 1u);
  const auto point = *ReplayPointAt(0);
  EXPECT_EQ(point.Time, 1000 + uint64_t(wrapsPerMinute) * kWrapTicks);
  EXPECT_EQ(point.FilePos, static_cast<uint32_t>(written));
  // The next minute counts from the point just taken, not from a fixed grid of minutes.
  EXPECT_EQ(run.lastReplayPointTime, point.Time);
  EndRecordRun(run.record);
}

TEST_F(WrapScheduleTest, MetaWordsSteerTheReplay) {
  struct Case {
    S_RAW_ELEMENT word;
    bool reorganizeSet;
    bool stop;
    bool reorganize;
    bool nodeTableChanged;
  };
  // META_END_TIME_0 asks for a reorganization only when the setting is on, and META_END_TIME_1
  // does not even then. The stop word stops in either case and reorganizes only with the setting.
  const Case cases[] = {
      {{ELEM_META, META_END_TIME_0, 0}, false, false, false, false},
      {{ELEM_META, META_END_TIME_0, 0}, true, false, true, false},
      {{ELEM_META, META_END_TIME_1, 0}, true, false, false, false},
      {{ELEM_META, META_STOP, 0}, false, true, false, false},
      {{ELEM_META, META_STOP, 0}, true, true, true, false},
      {{ELEM_META, META_NODE_STATE, 0x0305}, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.word.Data));
    FetchRun run;
    // A stop case leaves this flag set, so it is cleared for every word.
    g_bStopDataFetch.store(0);
    g_bReorganizeRecordFile.store(c.reorganizeSet);
    HandleMetaWord(run, c.word);
    EXPECT_EQ(g_bStopDataFetch.load() != 0, c.stop);
    EXPECT_EQ(run.reorganize, c.reorganize);
    EXPECT_EQ(run.nodeTableChanged, c.nodeTableChanged);
  }
  FetchRun run;
  HandleMetaWord(run, {ELEM_META, META_NODE_LIST_END, 0});
  // The host's calls are not cleared after the loop, so a count of one also shows that none of the
  // words above posted this update.
  EXPECT_EQ(host_.CountPosts(WM_NETMAP_UPDATE), 1u);
}

TEST_F(WrapScheduleTest, AReplayStartsAtTheChosenPointOrAtTheFileStart) {
  std::FILE* file = FileOfZeros(5000);
  ASSERT_NE(file, nullptr);
  S_REPLAY_POINT point;
  point.Time = 77 * kTicksPerSecond;
  point.FilePos = 4000;
  SetReplayPoints({point});

  FetchRun run;
  run.replayFile = file;
  // The index counts from one: 1 picks the first point in the list, and 0 means the file start.
  g_ReplayPointIndex.store(1);
  PositionReplay(run);
  EXPECT_EQ(std::ftell(file), 4000);
  EXPECT_EQ(g_TimeBase.load(), point.Time);
  EXPECT_EQ(run.clock.Base(), point.Time);
  // -1 means no range is skipped; a jump to 4000 lands beyond the header's node map.
  EXPECT_EQ(run.replaySkipFrom, -1);

  for (uint16_t index : {0, 2, 999}) {  // the start, or an index past the list
    FetchRun fromStart;
    fromStart.replayFile = file;
    fromStart.headerNodeMapFrom = 72;  // where the header reader found the node map
    fromStart.headerNodeMapTo = 3144;
    g_ReplayPointIndex.store(index);
    PositionReplay(fromStart);
    EXPECT_EQ(std::ftell(file), 0) << index;
    EXPECT_EQ(fromStart.replaySkipFrom, 72);
    EXPECT_EQ(fromStart.replaySkipTo, 3144);
  }
  // A header without a node map: nothing of the file is skipped.
  FetchRun noMap;
  noMap.replayFile = file;
  g_ReplayPointIndex.store(0);
  PositionReplay(noMap);
  EXPECT_EQ(noMap.replaySkipFrom, -1);
  std::fclose(file);
}

TEST_F(WrapScheduleTest, AReplayPointAndARestartSeeTheBlocksHandedOutNotTheReadAhead) {
  std::FILE* file = FileOfZeros(200'000);
  ASSERT_NE(file, nullptr);
  // FileOfZeros leaves the position at the end, where the source would find nothing to read.
  std::rewind(file);
  {
    // The source reads ahead, so the file's own position may be past the blocks handed out; Tell
    // must report the latter. The inner scope ends the source before the file is closed.
    FileBlockSource source(file, -1, -1, ReadAheadOptions{4096, 4, nullptr});
    FetchRun run;
    run.replayFile = file;
    run.replaySource = &source;
    S_DRV_DATA_BLOCK block;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(source.Fetch(block));

    // A replay point is due: it holds the position after the three blocks.
    CollectReplayPoints(run.record);
    // 2,000,000,000 ticks are 100 seconds, more than a minute past the run's initial last point
    // time, so the next wrap takes a point.
    run.clock.SetBase(2'000'000'000);
    HandleTimeWrap(run);
    const std::vector<S_REPLAY_POINT> points = ReplayPointsSnapshot();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].FilePos, 3u * 1024);

    // A fourth block moves the source on to 4096, so the jump back to 3072 is a real move.
    ASSERT_TRUE(source.Fetch(block));
    g_ReplayPointIndex.store(1);  // a jump back to that point
    PositionReplay(run);
    EXPECT_EQ(source.Tell(), 3 * 1024);
    EXPECT_EQ(run.clock.Base(), points[0].Time);

    // A restart at the file start passes over the node map again.
    g_ReplayPointIndex.store(0);
    run.headerNodeMapFrom = 72;
    run.headerNodeMapTo = 3144;
    PositionReplay(run);
    EXPECT_EQ(source.Tell(), 0);
    ASSERT_TRUE(source.Fetch(block));
    // The first block is cut off at 72, where the skipped range begins. The next one starts at
    // 3144 and is a full 1024 bytes, ending at 4168.
    EXPECT_EQ(block.Length, 72);
    ASSERT_TRUE(source.Fetch(block));
    EXPECT_EQ(source.Tell(), 3144 + 1024);
  }
  std::fclose(file);
}

namespace {

// A clock that only moves when the replay sleeps.
std::atomic<uint64_t> g_fakeNowMs{0};
std::atomic<uint64_t> g_fakeSleptMs{0};
uint64_t FakeNow() { return g_fakeNowMs.load(); }
// Sleeping returns at once and moves the time by exactly the amount asked for, while the second
// counter adds up all sleeps for the tests to check.
void FakeSleep(uint64_t ms) {
  g_fakeNowMs += ms;
  g_fakeSleptMs += ms;
}
constexpr PacingClock kFakeClock{&FakeNow, &FakeSleep};

}  // namespace

TEST_F(WrapScheduleTest, EveryJobRunsAtItsWrapCountsAndOnlyInItsMode) {
  // The wrap counts of 600 wraps at which each job runs, by the schedule's table.
  auto expected = [](bool online) {
    std::map<std::string, std::vector<int>> jobs;
    // 600 wraps let even the rare jobs come round again: the slider at 180, 380 and 580, pacing at
    // 255 and 560, the bit-rate check at 280 and 580.
    for (int w = 1; w <= 600; ++w) {
      if (online && (w + 5) % 30 == 0) jobs["load bars"].push_back(w);
      if ((w + 10) % 60 == 0) jobs["indicators"].push_back(w);
      if ((w + 15) % 60 == 0) jobs["global statistics"].push_back(w);
      if ((w + 20) % 60 == 0) jobs["node statistics"].push_back(w);
      if (!online && (w + 20) % 200 == 0) jobs["slider"].push_back(w);
      if (!online && (w + 50) % 305 == 0) jobs["pacing"].push_back(w);
      if (online && (w + 20) % 300 == 0) jobs["bit-rate check"].push_back(w);
    }
    return jobs;
  };
  // The lookup below uses at(), which throws for a message not listed here, so an unexpected post
  // fails the test.
  const std::map<uint32_t, std::string> names = {{WM_SRAM_LOAD_UPDATE, "load bars"},
                                                 {WM_INDICATORS_UPDATE, "indicators"},
                                                 {WM_GLOBAL_STAT_UPDATE, "global statistics"},
                                                 {WM_NODE_STAT_UPDATE, "node statistics"}};
  SetPacingClock(&kFakeClock);
  for (const bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "replay");
    host_.Clear();
    FetchRun run;
    run.online = online;
    std::map<std::string, std::vector<int>> seen;
    for (int w = 1; w <= 600; ++w) {
      const std::size_t before = host_.Calls().size();
      // Cleared before every wrap, so that a request is counted only at the wrap that made it.
      g_nBitRateCheckState.store(0);
      HandleTimeWrap(run);
      ASSERT_EQ(run.wrapCount, w);
      const auto calls = host_.Calls();
      for (std::size_t c = before; c < calls.size(); ++c)
        if (calls[c].kind == HostCall::Kind::Post) seen[names.at(calls[c].message)].push_back(w);
      if (run.sliderRefresh) seen["slider"].push_back(w);
      if (run.pacingUntilMs) seen["pacing"].push_back(w);
      if (g_nBitRateCheckState.load() == 1) seen["bit-rate check"].push_back(w);
      // Nothing else takes these two marks back in this loop; left set, they would be counted
      // again at every later wrap.
      run.sliderRefresh = false;
      run.pacingUntilMs = 0;
    }
    EXPECT_EQ(seen, expected(online));
  }
  // The pacing clock is shared by the whole process, so it is set back for the tests that follow.
  SetPacingClock(nullptr);
}

TEST_F(WrapScheduleTest, RealTimePacingKeepsTheRecordedSpeedOnAFakeClock) {
  SetPacingClock(&kFakeClock);
  g_fakeNowMs.store(1'000'000);
  g_fakeSleptMs.store(0);
  FetchRun run;
  run.realtimeReplay = true;
  // Data time and fake wall time start level, so any later gap comes from the wraps alone.
  run.pacingClock = PacingNowMs() * kTicksPerMs;
  // 610 wraps pass the pacing points at 255 and 560 but not the third at 865. The first sleep
  // lasts 835 ms and the second 1,000 ms; both deadlines come from the running data time, so
  // rounding does not add up.
  for (int w = 1; w <= 610; ++w) {
    HandleTimeWrap(run);
    PaceReplay(run);
  }
  // Pacing points at 255 and 560 wraps: wall time has caught up with the data
  // time of 560 wraps (1,835 ms); 305 wraps take one second of wall time.
  EXPECT_EQ(g_fakeNowMs.load() - 1'000'000, 560 * kWrapTicks / kTicksPerMs);

  g_fakeSleptMs.store(0);
  FetchRun fast;
  fast.realtimeReplay = false;
  for (int w = 1; w <= 610; ++w) {
    HandleTimeWrap(fast);
    PaceReplay(fast);
  }
  // Without real time each of the two pacing points sleeps 5 ms, however far the data time has
  // moved.
  EXPECT_EQ(g_fakeSleptMs.load(), 10u);  // only the two short sleeps
  SetPacingClock(nullptr);
}

TEST_F(WrapScheduleTest, AReplayFromAPointRestoresItsActiveNodes) {
  std::FILE* file = FileOfZeros(5000);
  ASSERT_NE(file, nullptr);
  S_REPLAY_POINT point;
  point.Time = 99 * kTicksPerSecond;
  point.FilePos = 4000;
  // The active nodes are a bit map with eight nodes to a byte: node 5 is bit 5 of byte 0, and node
  // 200 is bit 0 of byte 25.
  point.ActiveNodes[5 / 8] |= 1 << (5 % 8);
  point.ActiveNodes[200 / 8] |= 1 << (200 % 8);
  SetReplayPoints({point});
  // The jump must replace the set of active nodes, not add to it, so this node has to end up
  // inactive.
  g_NodeStatesLive[7].State = 3;  // active before, not in the point
  FetchRun run;
  run.replayFile = file;
  g_ReplayPointIndex.store(1);
  PositionReplay(run);
  EXPECT_EQ(g_NodeStatesLive[5].State, 3u);
  // The node counts as active since the point's data time.
  EXPECT_EQ(g_NodeStatesLive[5].Since, point.Time);
  EXPECT_EQ(g_NodeStatesLive[200].State, 3u);
  EXPECT_EQ(g_NodeStatesLive[7].State, 0u);
  // Node 6 shares its byte with node 5, so this catches a restore that works on whole bytes.
  EXPECT_EQ(g_NodeStatesLive[6].State, 0u);
  std::fclose(file);
  g_ReplayPointIndex.store(0);
}
