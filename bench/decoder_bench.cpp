// Decode throughput of a synthetic stream (token passes, FBE/ACK/PAC
// exchanges with checksums, wraps), recording on and every element stored,
// beside a plain loop that sums the same words.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "decode/ape_ring.h"
#include "decode/decoder_outputs.h"
#include "acquisition/fetch_run.h"
#include "decode/pac_crc.h"
#include "core/parameters.h"
#include "acquisition/run_state.h"
#include "acquisition/timed_recording.h"

namespace {

using vx::FetchRun;

class NullOutputs : public vx::IDecoderOutputs {
 public:
  bool WriteLog(const vx::LogRecord&) override { return true; }
  bool EvaluateTrigger(FetchRun&, const vx::TriggerQuery&) override { return false; }
  void AlarmEvent(FetchRun&, int) override {}
  void Sound(int) override {}
  void SendElementToPlugIns(const S_APE_ELEMENT&) override {}
  void SendInfoToPlugIns(uint64_t) override {}
  void SetEventMask(uint32_t) override {}
};

std::vector<S_RAW_ELEMENT> MakeStream(std::size_t words) {
  std::mt19937 rng(42);
  std::vector<S_RAW_ELEMENT> v;
  const uint8_t nodes[] = {1, 2, 5, 10, 17, 25, 33, 64, 100, 200};
  uint32_t tick = 0;
  auto at = [&](uint8_t code, uint8_t data) {
    tick += 200;
    if (tick >= 65536) {
      tick -= 65536;
      v.push_back({ELEM_TIME_WRAP, 0, 0});
    }
    v.push_back({code, data, static_cast<uint16_t>(tick)});
  };
  while (v.size() < words) {
    for (std::size_t i = 0; i < std::size(nodes); ++i) {
      const uint8_t n = nodes[i], next = nodes[(i + 1) % std::size(nodes)];
      if (i == 0) at(ELEM_ITT_FIRST_NODE, n);
      if (rng() % 3 == 0) {
        at(ELEM_FBE, next);
        at(ELEM_ACK, n);
        const uint16_t len = static_cast<uint16_t>(1 + rng() % 64);
        std::vector<uint8_t> data(len);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        const uint16_t crc = vx::CalcPacCrc(n, next, len, data, 256);
        data.push_back(static_cast<uint8_t>(crc));
        data.push_back(static_cast<uint8_t>(crc >> 8));
        at(ELEM_PAC_START, n);
        v.push_back({ELEM_PAC_HEADER, next, static_cast<uint16_t>((256 - len) | (data[0] << 8))});
        for (std::size_t k = 1; k < data.size(); k += 3) {
          const uint8_t b1 = k + 1 < data.size() ? data[k + 1] : 0, b2 = k + 2 < data.size() ? data[k + 2] : 0;
          v.push_back({ELEM_PAC_DATA, data[k], static_cast<uint16_t>(b1 | (b2 << 8))});
        }
        at(ELEM_ACK, next);
      }
      at(ELEM_ITT, next);
    }
  }
  return v;
}

const std::vector<S_RAW_ELEMENT>& Stream() {
  static const std::vector<S_RAW_ELEMENT> s = MakeStream(1'000'000);
  return s;
}

void BM_Decode(benchmark::State& state) {
  SetDefaultParameters(g_Parameters);
  g_Parameters.ApeRecordFilter = 0xFF;
  g_Parameters.ApeRecordMode = 1;
  g_ApeTimedRecordingLive = S_TIMED_RECORDING{};
  vx::ApeRing ring(100'000);
  NullOutputs outputs;
  const auto& words = Stream();
  for (auto _ : state) {
    g_bApeRecording.store(1);
    FetchRun run;
    run.online = true;
    run.apeRing = &ring;
    run.outputs = &outputs;
    vx::DecoderStartRun(run);
    for (const auto& w : words) {
      vx::DecodeElement(run, w);
      vx::WritePendingLogEntry(run);
    }
    benchmark::DoNotOptimize(ring.LastSerial());
  }
  state.counters["words/s"] = benchmark::Counter(static_cast<double>(words.size()) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

void BM_PlainWordSum(benchmark::State& state) {
  const auto& words = Stream();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const auto& w : words) sum += RawElementValue(w);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["words/s"] = benchmark::Counter(static_cast<double>(words.size()) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainWordSum)->Unit(benchmark::kMillisecond);

}  // namespace
