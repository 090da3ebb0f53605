// The emulated adapter's cost: unpaced generation speed (element words a
// second through DrvGetData, and stream time generated per wall second, which
// should be at least 20 times real time), and the CPU time the default
// network costs when paced in real time (the goal: under 2 % of one core).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <vector>

#include "emulator/emulated_adapter.h"

namespace {

using namespace vx::emu;

void StartUnpaced(EmulatedAdapter& a) {
  std::vector<uint8_t> init{0};
  const auto image = EmulatorImage(AdapterVariant::Usb);
  init.insert(init.end(), image.begin(), image.end());
  std::vector<uint8_t> none;
  a.Request(vx::kFnInit, init, none);
  const std::vector<uint8_t> mask = {0x1F, 0};
  a.Request(vx::kFnSetEventMask, mask, none);
  a.Request(vx::kFnReset, {}, none);
}

void BM_EmulatorUnpaced(benchmark::State& state) {
  Scenario s = DefaultScenario();
  s.bitRateIndex = static_cast<int>(state.range(0));
  AdapterOptions o;
  o.paced = false;
  EmulatedAdapter a(AdapterVariant::Usb, s, o);
  StartUnpaced(a);
  std::vector<uint8_t> speed = {static_cast<uint8_t>(s.bitRateIndex), 0}, none;
  a.Request(vx::kFnSetSpeed, speed, none);
  std::vector<uint8_t> block(kBlockBytes);
  int64_t words = 0;
  const uint64_t coveredBefore = a.CoveredTicks();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    a.Request(vx::kFnGetData, {}, block);
    words += (block[2] | (block[3] << 8)) / 4;
    benchmark::DoNotOptimize(block.data());
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double streamSeconds = static_cast<double>(a.CoveredTicks() - coveredBefore) / 20'000'000.0;
  state.counters["words/s"] = benchmark::Counter(static_cast<double>(words), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] = wall > 0 ? streamSeconds / wall : 0;
}
BENCHMARK(BM_EmulatorUnpaced)->Arg(0)->Arg(2);

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The default network paced by the real clock, read as the data fetch thread
// reads it, for one wall second per iteration: the process's CPU time per
// wall second (the reader's own work included), in per cent of one core.
void BM_EmulatorRealTimeCpu(benchmark::State& state) {
  EmulatedAdapter a(AdapterVariant::Usb, DefaultScenario());
  StartUnpaced(a);
  std::vector<uint8_t> block(kBlockBytes);
  double cpu = 0, wall = 0, stream = 0;
  for (auto _ : state) {
    const uint64_t covered = a.CoveredTicks();
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(1)) {
      a.Request(vx::kFnGetData, {}, block);
      benchmark::DoNotOptimize(block.data());
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += ProcessCpuSeconds() - cpu0;
    stream += static_cast<double>(a.CoveredTicks() - covered) / 20'000'000.0;
  }
  state.counters["cpu_percent_of_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
  state.counters["stream_s_per_wall_s"] = wall > 0 ? stream / wall : 0;
}
BENCHMARK(BM_EmulatorRealTimeCpu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
