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

#include "data_fetch.h"
#include "parameters.h"
#include "record_file.h"
#include "run_state.h"

using namespace vx;

namespace {

std::size_t FileMegabytes() {
  const char* v = std::getenv("VX_BENCH_REPLAY_MB");
  const long mb = v ? std::atol(v) : 256;
  return mb > 0 ? static_cast<std::size_t>(mb) : 256;
}

// A token rotation over ten nodes with packets and acknowledgements; a wrap
// word every 1,000 words (about the fastest wire).
std::string WriteSyntheticRecording(std::size_t bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / "vx-replay-bench.qar").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  RecordHeaderSource src;
  src.bitRateIndex = 0;
  src.startTime = 1'700'000'000ull * kTicksPerSecond;
  src.nodeMap = DefaultNodeMap();
  WriteRecordFileHeader(f, src);
  WriteNodeList(f, NodeTable{});
  std::vector<uint8_t> chunk;
  chunk.reserve(1 << 20);
  std::size_t written = 0;
  uint32_t word = 0;
  uint16_t tick = 0;
  const auto put = [&](uint8_t code, uint8_t data, uint16_t w) {
    chunk.insert(chunk.end(), {code, data, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
  };
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      const uint8_t node = static_cast<uint8_t>(1 + word % 10);
      if (word % 1000 == 999) {
        put(ELEM_TIME_WRAP, 0, 0);
        tick = 0;
      } else if (word % 7 == 3) {
        put(ELEM_PAC_START, node, tick);
      } else if (word % 7 == 4) {
        put(ELEM_PAC_HEADER, node, 0x0AFF);
      } else if (word % 7 == 5) {
        put(ELEM_ACK, node, tick);
      } else {
        put(ELEM_ITT, node, tick);
      }
      tick = static_cast<uint16_t>(tick + 60);
      ++word;
    }
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    written += chunk.size();
  }
  WriteTrailer(f, NodeTable{}, {});
  WriteEndTime(f, src.startTime + word / 1000 * kWrapTicks);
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
  const std::string path = WriteSyntheticRecording(FileMegabytes() << 20);
  if (path.empty()) {
    state.SkipWithError("cannot write the record file");
    return;
  }
  const double words = static_cast<double>(std::filesystem::file_size(path) / 4);
  SetDefaultParameters(g_Parameters);
  SetParamText(g_Parameters.SimulationFileName, path);
  g_Parameters.RealtimeReplay = 0;
  g_Parameters.LogActive = 0;

  double replaySeconds = 0;
  for (auto _ : state) {
    g_ConnectState.store(RUN_SIMULATION);
    g_ReplayPointIndex.store(0);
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
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_WholeEngineReplay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
