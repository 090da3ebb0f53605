// Whole-engine replay without the pauses: a recording of the emulator's
// default network at 10 Mbit/s replayed by the data fetch thread (file
// source, decoder, ring storing every element class, statistics, node
// states, log, detectors) with a pacing clock that never sleeps, five times;
// the median is set against a plain word-sum loop over the same words in
// memory, timed beside each replay. File size: VX_BENCH_REPLAY_MB (default 256).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/data_fetch.h"
#include "acquisition/replay_points.h"
#include "acquisition/run_state.h"
#include "acquisition/stream_control.h"
#include "core/parameters.h"
#include "decode/ape_ring.h"
#include "emulator/network_model.h"
#include "emulator/scenario.h"
#include "files/node_map.h"
#include "files/record_file.h"

using namespace vx;

namespace {

// Writes a recording to a temporary folder while keeping the same packed words in memory, then
// times the engine's fetch thread over the file against a sum over the vector. Parameters, data
// folder and pacing clock are process-wide, so they are set before the first StartDataFetch, and
// the clock is taken back after the last join. Each run joins the thread before the sum is timed,
// so the two do not compete for the processor. This counter is the pacing clock's time: SleepMs
// moves it forward and returns at once, so a requested pause still appears to have passed.
std::atomic<uint64_t> g_ms{1'000'000};
uint64_t NowMs() { return g_ms.load(); }
void SleepMs(uint64_t ms) { g_ms.fetch_add(ms); }
constexpr PacingClock kNeverSleeps{&NowMs, &SleepMs};

std::size_t FileMegabytes() {
  const char* v = std::getenv("VX_BENCH_REPLAY_MB");
  // atol gives 0 for text that is not a number, so "abc", "0" and "-5" all end up at 256, while
  // "64" gives 64.
  const long mb = v ? std::atol(v) : 256;
  return mb > 0 ? static_cast<std::size_t>(mb) : 256;
}

// The recording; words receives its body.
std::string WriteRecording(const std::filesystem::path& dir, std::size_t bytes, std::vector<uint32_t>& body) {
  const std::string path = (dir / "vx-replay-unpaced.qar").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  emu::Scenario scenario = emu::DefaultScenario();
  // Index 0 goes into the scenario, the capture settings and the file header alike, so the header
  // describes the words that follow it.
  scenario.bitRateIndex = 0;
  emu::CaptureSettings capture;
  capture.itt = true;
  capture.firstNode = true;
  capture.pacData = true;
  capture.bitRateIndex = 0;
  emu::NetworkModel network(scenario, capture);

  RecordHeaderSource src;
  src.bitRateIndex = 0;
  src.ittAlwaysOn = 1;
  src.ittFirstNodeAlwaysOn = 1;
  src.pacDataOn = 1;
  src.startTime = 1'700'000'000ull * kTicksPerSecond;
  src.nodeMap = DefaultNodeMap();
  WriteRecordFileHeader(f, src);
  WriteNodeList(f, NodeTable{});

  std::vector<emu::Word> words(1 << 16);
  uint64_t wraps = 0;
  body.clear();
  // The size is checked only between batches, so the body can overshoot by nearly one batch; the
  // extra room avoids a reallocation.
  body.reserve(bytes / 4 + words.size());
  while (body.size() * 4 < bytes) {
    const std::size_t n = network.Take(UINT64_MAX, words);
    for (std::size_t i = 0; i < n; ++i) {
      // Code sits in the lowest byte, data in the next and the 16-bit word on top: code 0x12, data
      // 0x34 and word 0x5678 pack to 0x56783412.
      body.push_back(uint32_t{words[i].code} | uint32_t{words[i].data} << 8 | uint32_t{words[i].word} << 16);
      wraps += words[i].code == ELEM_TIME_WRAP;
    }
  }
  std::fwrite(body.data(), 4, body.size(), f);
  WriteTrailer(f, NodeTable{}, {});
  // The end time counts whole wraps only; ticks after the last wrap are left out.
  WriteEndTime(f, src.startTime + wraps * kWrapTicks);
  std::fclose(f);
  return path;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of the process: on a busy machine the steadier figure.
double CpuSeconds() {
  // This clock adds up the time of all threads in the process, so the fetch thread's work is
  // counted although the benchmark thread only waits for it.
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ReplayWithoutPauses(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vx-bench-unpaced";
  std::filesystem::create_directories(dir);
  std::vector<uint32_t> body;
  const std::string path = WriteRecording(dir, FileMegabytes() << 20, body);
  if (path.empty()) {
    state.SkipWithError("cannot write the record file");
    return;
  }
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer from getenv; afterwards dataHome only tells
  // whether the variable was set.
  const std::string savedDataHome = dataHome ? dataHome : "";
  setenv("XDG_DATA_HOME", dir.c_str(), 1);  // never the user's data folder
  SetDefaultParameters(g_Parameters);
  SetParamText(g_Parameters.SimulationFileName, path);
  SetParamText(g_Parameters.LogFileName, (dir / "bench.log").string());
  g_Parameters.RealtimeReplay = 0;
  g_Parameters.ApeRecordMode = 1;
  g_Parameters.ApeRecordFilter = 0xFF;
  // Comes after the parameters are set, since the size is read from them; an existing ring is
  // kept.
  if (!TheApeRing()) CreateApeRing(g_Parameters.ApeBufferSize);
  SetPacingClock(&kNeverSleeps);

  std::vector<double> replay, sum, replayCpu, sumCpu;
  uint64_t total = 0;
  for (auto _ : state) {
    for (int run = 0; run < 5; ++run) {
      // Set again before every run, so that nothing the previous replay left in them carries over.
      g_ConnectState.store(RUN_SIMULATION);
      g_ReplayPointIndex.store(0);
      g_bApeRecording.store(1);
      double cpu = CpuSeconds();
      auto start = std::chrono::steady_clock::now();
      StartDataFetch(S_DATA_FETCH_PARAM{});
      WaitDataFetchFinished(std::chrono::hours(1));
      // The join is inside the timed span and ends this run's thread before the next one starts.
      JoinDataFetchThread();
      replay.push_back(Seconds(start));
      replayCpu.push_back(CpuSeconds() - cpu);

      cpu = CpuSeconds();
      start = std::chrono::steady_clock::now();
      uint64_t s = 0;
      for (uint32_t w : body) s += w;
      // Keeps the compiler from removing the loop as unused work.
      benchmark::DoNotOptimize(s);
      total += s;
      sum.push_back(Seconds(start));
      sumCpu.push_back(CpuSeconds() - cpu);
    }
  }
  SetPacingClock(nullptr);
  if (dataHome) setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(dir);
  benchmark::DoNotOptimize(total);

  // Sorts in place: of five runs it returns index 2, the third smallest. Replay and sum times lose
  // their pairing, so the ratio is one of medians, not a median of ratios.
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double words = static_cast<double>(body.size());
  const double replayMw = words / median(replay) / 1e6;
  const double sumMw = words / median(sum) / 1e6;
  const double replayCpuMw = words / median(replayCpu) / 1e6;
  const double sumCpuMw = words / median(sumCpu) / 1e6;
  state.counters["replay_Mwords_per_s"] = replayMw;
  state.counters["sum_Mwords_per_s"] = sumMw;
  state.counters["replay_to_sum_ratio"] = replayMw / sumMw;
  state.counters["replay_cpu_Mwords_per_s"] = replayCpuMw;
  std::printf("replay without pauses: %.1f M words/s (goal 100), ratio to the word-sum loop %.4f (goal 0.035); "
              "by CPU time %.1f M words/s, ratio %.4f\n",
              replayMw, replayMw / sumMw, replayCpuMw, replayCpuMw / sumCpuMw);
}

// One iteration, because the body already makes five runs; otherwise the library would choose the
// count itself and repeat them.
BENCHMARK(BM_ReplayWithoutPauses)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
