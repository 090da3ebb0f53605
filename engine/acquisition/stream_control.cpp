/*
 * Does the work that time wraps and meta words in the data stream call for, and sets a replay's
 * position and pace. HandleTimeWrap advances the run's clock and uses its wrap counter as the
 * schedule for periodic jobs. Slow or blocking work is only noted in the run: the wrap sets
 * pacingUntilMs, and PaceReplay later does the waiting. The run's clock is the master for time,
 * and g_TimeBase is the copy that is updated whenever it changes here.
 */
#include "acquisition/stream_control.h"
#include "decode/decoder_run.h"
#include "network/node_tables.h"
#include "network/statistics_job.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "acquisition/block_sources.h"
#include "core/parameters.h"
#include "core/replay_points.h"
#include "core/run_state.h"
#include "platform/clock.h"

namespace vx {

namespace {

void RealSleepMs(uint64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
constexpr PacingClock kRealClock{&MonotonicMs, &RealSleepMs};
// Points to the clock in use; whoever sets another one must keep it alive until it is replaced.
std::atomic<const PacingClock*> g_pacingClock{&kRealClock};

// The replayed file's position as the decoder sees it: after the blocks
// handed out, however far the source has read ahead.
long ReplayTell(const FetchRun& run) {
  // The source comes first because the raw file position would include blocks read ahead. With
  // neither source nor file the answer is -1, which AddReplayPointNow drops.
  if (run.replaySource) return run.replaySource->Tell();
  return run.replayFile ? std::ftell(run.replayFile) : -1;
}

bool ReplaySeek(FetchRun& run, long pos) {
  if (run.replaySource) return run.replaySource->Seek(pos);
  return std::fseek(run.replayFile, pos, SEEK_SET) == 0;
}

void AddReplayPointNow(FetchRun& run) {
  // Noted even if the position turns out unusable, so the next attempt waits a full interval
  // instead of coming at each wrap.
  run.lastReplayPointTime = run.clock.Base();
  const long pos = run.online ? run.record.FilePosition() : ReplayTell(run);
  if (pos < 0 || pos > 0xFFFFFFFFL) return;  // positions are 32-bit in the file
  S_REPLAY_POINT point;
  point.Time = run.clock.Base();
  point.FilePos = static_cast<uint32_t>(pos);
  LiveActiveNodes(point.ActiveNodes);
  AddReplayPoint(point);
}

}  // namespace

void HandleTimeWrap(FetchRun& run) {
  // The clock moves first, since the published time base and the replay point below are taken from
  // it.
  run.clock.Wrap();
  g_TimeBase.store(run.clock.Base(), std::memory_order_relaxed);
  const uint16_t w = ++run.wrapCount;  // counts this wrap; 65,535 wraps to 0

  run.pacingClock += kWrapTicks;
  DecoderWrapFlush(run);

  // The different offsets spread the jobs over separate wraps: this one falls on wraps 25 and 55,
  // the next three on 50, 45 and 40, then every 60.
  if (run.online && (w + 5) % 30 == 0) PostToMainDlg(WM_SRAM_LOAD_UPDATE);
  if ((w + 10) % 60 == 0) PostToMainDlg(WM_INDICATORS_UPDATE);
  if ((w + 15) % 60 == 0) PostToMainDlg(WM_GLOBAL_STAT_UPDATE);
  if ((w + 20) % 60 == 0) PostToMainDlg(WM_NODE_STAT_UPDATE);
  if (w % 305 == 0) {
    RunStatisticsJob();
    PublishRunNodeFigures(run);
  }
  if (run.online && (w + 20) % 300 == 0 && g_bStopDataFetch.load() == 0) {
    uint32_t idle = 0;
    // Only 0 becomes 1, so a check already under way keeps its state.
    g_nBitRateCheckState.compare_exchange_strong(idle, 1);
  }
  if (run.online && (w + 70) % 900 == 0) run.pollExtenderBox = true;  // at the block's end
  if (!run.online && (w + 20) % 200 == 0) run.sliderRefresh = true;
  if (!run.online && (w + 50) % 305 == 0) {
    const uint64_t now = g_pacingClock.load(std::memory_order_relaxed)->nowMs();
    if (run.realtimeReplay) {
      // The pacing clock grows by one wrap's ticks each time, so the target follows recorded time
      // and delays do not add up. A target already past sets no wait, and the replay catches up.
      const uint64_t target = run.pacingClock / kTicksPerMs;
      if (target > now) run.pacingUntilMs = target;
    } else {
      // At full speed a replay still pauses for 5 ms at wraps 255, 560 and so on.
      run.pacingUntilMs = now + 5;
    }
  }
  if (run.record.ReplayPointsEnabled() && run.clock.Base() - run.lastReplayPointTime > 1'200'000'000ull)
    AddReplayPointNow(run);
}

void HandleMetaWord(FetchRun& run, const S_RAW_ELEMENT& word) {
  switch (word.Data) {
    case META_START_TIME_0:
    case META_START_TIME_1:
    case META_START_TIME_2:
    case META_START_TIME_3:
      run.clock.ApplyStartTimeWord(word.Data, word.Word);
      g_TimeBase.store(run.clock.Base(), std::memory_order_relaxed);
      break;
    case META_END_TIME_0:
      if (g_bReorganizeRecordFile.load()) run.reorganize = true;
      break;
    // A word of 0x0105 sets node 5 to state 1.
    case META_NODE_STATE:
      // The node is the third byte, its state the fourth.
      ApplyRecordedNodeState(run, static_cast<uint8_t>(word.Word & 0xFF),
                             static_cast<uint16_t>(word.Word >> 8));
      MarkNodeTableChanged(run);
      break;
    case META_NODE_LIST_END:
      RecordedNodeListEnd(run);
      PostToMainDlg(WM_NETMAP_UPDATE);
      break;
    case META_STOP:
      // A recorded stop ends the run through the same flag as a stop request.
      g_bStopDataFetch.store(1);
      if (g_bReorganizeRecordFile.load()) run.reorganize = true;
      break;
    default:
      break;
  }
}

void SetPacingClock(const PacingClock* clock) { g_pacingClock.store(clock ? clock : &kRealClock); }

uint64_t PacingNowMs() { return g_pacingClock.load()->nowMs(); }

void PaceReplay(FetchRun& run) {
  if (run.pacingUntilMs == 0) return;
  const uint64_t until = run.pacingUntilMs;
  // Cleared before waiting, so each target is used once, even when a stop cuts the wait short.
  run.pacingUntilMs = 0;
  const PacingClock* clock = g_pacingClock.load();
  // Sleeps at most 10 ms at a time so that a stop is noticed soon: 25 ms left become 10, 10 and 5.
  // The loop condition keeps until - now from underflowing.
  for (uint64_t now = clock->nowMs(); now < until && g_bStopDataFetch.load() == 0; now = clock->nowMs())
    clock->sleepMs(std::min<uint64_t>(until - now, 10));
}

void PositionReplay(FetchRun& run) {
  if (!run.replayFile && !run.replaySource) return;
  // 0 means the start of the file; other values count from 1, so index 3 takes list entry 2.
  const uint16_t index = g_ReplayPointIndex.load();
  if (index > 0) {
    if (auto point = ReplayPointAt(index - 1u)) {
      // Time and live nodes are changed only after the seek has succeeded, so a failed one falls
      // through to the start with both untouched.
      if (ReplaySeek(run, static_cast<long>(point->FilePos))) {
        g_TimeBase.store(point->Time);
        run.clock.SetBase(point->Time);
        SetLiveNodesFromBitmap(point->ActiveNodes, point->Time);
        return;
      }
    }
    // A point that is not in the list (or not in the file) replays from the start.
  }
  ReplaySeek(run, 0);
  // The node map the header reader found, wherever it lies; none, nothing skipped.
  run.replaySkipFrom = run.headerNodeMapFrom;
  // A negative start means the header held no node map; both ends are then negative and the range
  // is empty.
  run.replaySkipTo = run.headerNodeMapFrom >= 0 ? run.headerNodeMapTo : -1;
  if (run.replaySource) run.replaySource->SetSkipRange(run.replaySkipFrom, run.replaySkipTo);
}

}  // namespace vx
