// Whole-engine replay of the recording by the data fetch thread (file
// source, decoder, ring in ring mode storing every element type, statistics,
// node states, log, detectors), with the specified 5 ms pauses and with a
// pacing clock that never sleeps, each set against the word-sum loop over
// the same words in memory, timed in the same rounds (median). A second
// benchmark replays without pauses into a 10,000,000-element ring and into a
// 100,000-element one, in alternating rounds, and sets the first replay into
// a new large ring against the next one into the same ring.
#include <time.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>

#include "acquisition/data_fetch.h"
#include "acquisition/stream_control.h"
#include "bench/bench_report.h"
#include "bench/emulator_recording.h"
#include "core/parameters.h"
#include "core/replay_points.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"

namespace vx::bench {
namespace {

// Time that only moves by the pauses asked for: no pause ever sleeps.
std::atomic<uint64_t> g_fakeMs{1'000'000};
uint64_t FakeNowMs() { return g_fakeMs.load(); }
void FakeSleepMs(uint64_t ms) { g_fakeMs.fetch_add(ms == 0 ? 1 : ms); }
constexpr PacingClock kNeverSleeps{&FakeNowMs, &FakeSleepMs};

// CPU seconds of the process: while a replay runs, only the data fetch
// thread works, and on a shared machine its CPU time holds however busy the
// other cores are.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall and CPU seconds of one replay of the whole file; negative when it
// failed.
struct ReplayTime {
  double wall = -1;
  double cpu = -1;
};
ReplayTime ReplayOnce(const PacingClock* clock) {
  SetPacingClock(clock);
  g_ConnectState.store(RUN_SIMULATION);
  g_ReplayPointIndex.store(0);
  g_bApeRecording.store(1);
  const double cpu = ProcessCpuSeconds();
  const auto start = Clock::now();
  if (!StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()})) return {};
  WaitDataFetchFinished(std::chrono::hours(1));
  JoinDataFetchThread();
  const ReplayTime t{SecondsSince(start), ProcessCpuSeconds() - cpu};
  SetPacingClock(nullptr);
  return t;
}

void Run() {
  const Recording& rec = TheRecording();
  if (rec.path.empty()) {
    PrintLine("replay", "failed", "-", "cannot write the record file");
    return;
  }
  SetDefaultParameters(g_Parameters);
  SetParamText(g_Parameters.SimulationFileName, rec.path);
  g_Parameters.RealtimeReplay = 0;  // the 5 ms pauses, not real time
  g_Parameters.ApeRecordMode = 1;   // ring mode
  g_Parameters.ApeRecordFilter = 0xFF;
  CreateApeRing(g_Parameters.ApeBufferSize);

  const double words = static_cast<double>(rec.words.size());
  std::vector<double> fast, fastRatio, fastCpu, fastCpuRatio, paced, pacedRatio;
  uint64_t stored = 0;
  for (int round = 0; round < Rounds(); ++round) {
    const double sum = WordSumSeconds(rec.words);
    const uint64_t serial = TheApeRing()->LastSerial();
    const ReplayTime f = ReplayOnce(&kNeverSleeps);
    stored = TheApeRing()->LastSerial() - serial;
    const ReplayTime p = ReplayOnce(nullptr);
    if (f.wall <= 0 || p.wall <= 0) {
      PrintLine("replay", "failed", "-", "the replay did not start");
      return;
    }
    fast.push_back(words / f.wall);
    fastRatio.push_back(sum / f.wall);
    if (f.cpu > 0) {
      fastCpu.push_back(words / f.cpu);
      fastCpuRatio.push_back(sum / f.cpu);
    }
    paced.push_back(words / p.wall);
    pacedRatio.push_back(sum / p.wall);
  }
  // On a shared machine the wall time holds the time the fetch thread waited
  // for a core; its CPU time does not.
  PrintThroughput("replay, whole engine, no pauses", Median(fast), 100, Median(fastRatio), 0.035,
                  Fixed(static_cast<double>(stored) / 1e6, 2) + " M elements stored a replay; by CPU time " +
                      Fixed(Median(fastCpu) / 1e6, 2) + " M words/s, ratio " + Fixed(Median(fastCpuRatio), 4));
  // A 5 ms pause every 305 wraps of stream time: the pauses alone allow no more than this.
  const double pauses = static_cast<double>((rec.wraps + 50) / 305);
  PrintThroughput("replay, whole engine, 5 ms pauses", Median(paced), 0, Median(pacedRatio), 0,
                  pauses > 0 ? "the pauses alone allow " + Fixed(words / (pauses * 0.005) / 1e6, 1) + " M words/s"
                             : std::string());
  DestroyApeRing();
}

const Register reg(20, "replay", Run);

// The replay without pauses into a 10,000,000-element ring (which the
// recording's elements fill and wrap) set against a 100,000-element ring:
// into a new large ring (its packet storage taken from the system as it
// grows) and once more into the same ring (the storage reused).
void LargeVsSmallRing() {
  const Recording& rec = TheRecording();
  const std::string name = "replay, 10M ring vs 100k ring";
  if (rec.path.empty()) {
    PrintLine(name, "failed", "-", "cannot write the record file");
    return;
  }
  SetDefaultParameters(g_Parameters);
  SetParamText(g_Parameters.SimulationFileName, rec.path);
  g_Parameters.RealtimeReplay = 0;
  g_Parameters.ApeRecordMode = 1;
  g_Parameters.ApeRecordFilter = 0xFF;
  const double words = static_cast<double>(rec.words.size());
  std::vector<double> fresh, warm, freshCpu, warmCpu, large, small, newVsSame, newVsSameCpu;
  for (int round = 0; round < Rounds(); ++round) {
    ReplayTime newLarge, sameLarge, smallRing;
    // Alternating which goes first: neither gains from the other's leftovers.
    for (const bool largeRing : round % 2 == 0 ? std::array{true, false} : std::array{false, true}) {
      // The old ring's memory goes before the new one is made.
      if (!CreateApeRing(largeRing ? 10'000'000u : 100'000u)) {
        PrintLine(name, "failed", "-", "cannot create the ring");
        return;
      }
      if (largeRing) {
        newLarge = ReplayOnce(&kNeverSleeps);
        sameLarge = ReplayOnce(&kNeverSleeps);
      } else {
        smallRing = ReplayOnce(&kNeverSleeps);
      }
    }
    if (newLarge.wall <= 0 || sameLarge.wall <= 0 || smallRing.wall <= 0) {
      PrintLine(name, "failed", "-", "the replay did not start");
      return;
    }
    large.push_back(words / sameLarge.wall);
    small.push_back(words / smallRing.wall);
    fresh.push_back(smallRing.wall / newLarge.wall);
    warm.push_back(smallRing.wall / sameLarge.wall);
    freshCpu.push_back(smallRing.cpu / newLarge.cpu);
    warmCpu.push_back(smallRing.cpu / sameLarge.cpu);
    newVsSame.push_back(sameLarge.wall / newLarge.wall);
    newVsSameCpu.push_back(sameLarge.cpu / newLarge.cpu);
  }
  DestroyApeRing();
  PrintLine(name, Fixed(Median(large) / 1e6, 2) + " / " + Fixed(Median(small) / 1e6, 2) + " M words/s",
            ">= 0.90 of 100k",
            "new ring " + Fixed(Median(fresh), 3) + ", same ring again " + Fixed(Median(warm), 3) +
                " (by CPU time " + Fixed(Median(freshCpu), 3) + ", " + Fixed(Median(warmCpu), 3) + ")");
  // The first replay into a new ring takes the ring's pages as it fills.
  PrintLine("replay, new 10M ring vs the same ring again", Fixed(Median(newVsSame), 3) + " of the speed", ">= 0.90",
            Fixed(Median(newVsSame) / 0.90, 3) + " (by CPU time " + Fixed(Median(newVsSameCpu), 3) + ")");
}

const Register largeVsSmall(21, "10M vs 100k ring, whole engine", LargeVsSmallRing);

}  // namespace
}  // namespace vx::bench
