// Whole-engine replay speed: a generated record file replayed by the data
// fetch thread (header reader, file source, decoding as built so far, log,
// trailer), without real-time pacing, set against a plain word-sum loop over
// the same file in the same run. File size: VX_BENCH_REPLAY_MB (default 256).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "decode/ape_ring.h"
#include "acquisition/data_fetch.h"
#include "emulator/network_model.h"
#include "emulator/scenario.h"
#include "files/node_map.h"
#include "acquisition/replay_points.h"
#include "core/parameters.h"
#include "files/record_file.h"
#include "acquisition/run_state.h"

using namespace vx;

namespace {

std::size_t FileMegabytes() {
  const char* v = std::getenv("VX_BENCH_REPLAY_MB");
  const long mb = v ? std::atol(v) : 256;
  return mb > 0 ? static_cast<std::size_t>(mb) : 256;
}

// A recording of the emulator's default network at 10 Mbit/s (every token
// pass, first-node words and packet data captured), written as a record file
// of the given size.
std::string WriteEmulatorRecording(std::size_t bytes, uint64_t& wraps) {
  const std::string path = (std::filesystem::temp_directory_path() / "vx-replay-bench.qar").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  emu::Scenario scenario = emu::DefaultScenario();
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
  std::vector<uint8_t> chunk;
  std::size_t written = 0;
  wraps = 0;
  while (written < bytes) {
    const std::size_t n = network.Take(UINT64_MAX, words);
    chunk.resize(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
      chunk[4 * i] = words[i].code;
      chunk[4 * i + 1] = words[i].data;
      chunk[4 * i + 2] = static_cast<uint8_t>(words[i].word);
      chunk[4 * i + 3] = static_cast<uint8_t>(words[i].word >> 8);
      wraps += words[i].code == ELEM_TIME_WRAP;
    }
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    written += chunk.size();
  }
  WriteTrailer(f, NodeTable{}, {});
  WriteEndTime(f, src.startTime + wraps * kWrapTicks);
  std::fclose(f);
  return path;
}

double SumLoopSeconds(const std::string& path, uint64_t& sum) {
  const auto start = std::chrono::steady_clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<uint32_t> buf(1 << 18);
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 4, buf.size(), f)) > 0)
    for (std::size_t i = 0; i < n; ++i) sum += buf[i];
  std::fclose(f);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WholeEngineReplay(benchmark::State& state) {
  uint64_t wraps = 0;
  const std::string path = WriteEmulatorRecording(FileMegabytes() << 20, wraps);
  if (path.empty()) {
    state.SkipWithError("cannot write the record file");
    return;
  }
  const double words = static_cast<double>(std::filesystem::file_size(path) / 4);
  SetDefaultParameters(g_Parameters);
  SetParamText(g_Parameters.SimulationFileName, path);
  g_Parameters.RealtimeReplay = 0;
  // The protocol monitor records with its default filter (packets).
  if (!TheApeRing()) CreateApeRing(g_Parameters.ApeBufferSize);
  g_bApeRecording.store(1);

  double replaySeconds = 0;
  for (auto _ : state) {
    g_ConnectState.store(RUN_SIMULATION);
    g_ReplayPointIndex.store(0);
    g_bApeRecording.store(1);
    const auto start = std::chrono::steady_clock::now();
    StartDataFetch(S_DATA_FETCH_PARAM{});
    WaitDataFetchFinished(std::chrono::hours(1));
    JoinDataFetchThread();
    replaySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  uint64_t sum = 0;
  const double sumSeconds = SumLoopSeconds(path, sum);
  benchmark::DoNotOptimize(sum);
  std::filesystem::remove(path);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["file_MB"] = static_cast<double>(FileMegabytes());
  state.counters["replay_Mwords_per_s"] = words / replaySeconds / 1e6;
  state.counters["sum_Mwords_per_s"] = words / sumSeconds / 1e6;
  state.counters["replay_to_sum_ratio"] = sumSeconds / replaySeconds;
  // Without real-time pacing a replay still sleeps 5 ms per 305 wraps of data.
  const double pacingSeconds = static_cast<double>((wraps + 50) / 305) * 0.005;
  state.counters["words_per_wrap"] = wraps ? words / static_cast<double>(wraps) : 0;
  state.counters["pacing_sleep_s"] = pacingSeconds;
  state.counters["replay_Mwords_per_s_without_sleeps"] = words / (replaySeconds - pacingSeconds) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_WholeEngineReplay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
