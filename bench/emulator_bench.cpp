// Unpaced generation speed of the emulated adapter: element words a second
// through DrvGetData at the fastest wire and the default network.
#include <benchmark/benchmark.h>

#include <vector>

#include "emulator/emulated_adapter.h"

namespace {

using namespace vx::emu;

void StartUnpaced(EmulatedAdapter& a) {
  std::vector<uint8_t> init{0};
  const auto image = EmulatorImage(AdapterVariant::Usb);
  init.insert(init.end(), image.begin(), image.end());
  std::vector<uint8_t> none;
  a.Request(fn::kInit, init, none);
  const std::vector<uint8_t> mask = {0x1F, 0};
  a.Request(fn::kSetEventMask, mask, none);
  a.Request(fn::kReset, {}, none);
}

void BM_EmulatorUnpaced(benchmark::State& state) {
  Scenario s = DefaultScenario();
  s.bitRateIndex = static_cast<int>(state.range(0));
  AdapterOptions o;
  o.paced = false;
  EmulatedAdapter a(AdapterVariant::Usb, s, o);
  StartUnpaced(a);
  const std::vector<uint8_t> mask = {0x1F, 0};
  std::vector<uint8_t> speed = {static_cast<uint8_t>(s.bitRateIndex), 0}, none;
  a.Request(fn::kSetSpeed, speed, none);
  std::vector<uint8_t> block(kBlockBytes);
  int64_t words = 0;
  for (auto _ : state) {
    a.Request(fn::kGetData, {}, block);
    words += (block[2] | (block[3] << 8)) / 4;
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["words/s"] = benchmark::Counter(static_cast<double>(words), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmulatorUnpaced)->Arg(0)->Arg(2);

}  // namespace
