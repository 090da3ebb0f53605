// The emulated adapter's cost. In real time: the default network at
// 10 Mbit/s paced by the real clock and read as the data fetch thread reads
// it, for a few wall seconds; the reading thread's CPU time (the adapter
// works in the caller's thread) per wall second, in per cent of one core
// (goal: at most 2 %). Unpaced: element words generated a second, and
// stream time per wall second (goal: at least 20 times real time).
#include <sys/resource.h>

#include <vector>

#include "bench/bench_report.h"
#include "emulator/emulated_adapter.h"

namespace vx::bench {
namespace {

using emu::AdapterVariant;
using emu::EmulatedAdapter;

constexpr double kTicksPerSecond = 20'000'000.0;

void Start(EmulatedAdapter& a, int bitRateIndex) {
  std::vector<uint8_t> init{0};
  const auto image = emu::EmulatorImage(AdapterVariant::Usb);
  init.insert(init.end(), image.begin(), image.end());
  std::vector<uint8_t> none;
  a.Request(kFnInit, init, none);
  const std::vector<uint8_t> speed = {static_cast<uint8_t>(bitRateIndex), 0};
  a.Request(kFnSetSpeed, speed, none);
  const std::vector<uint8_t> mask = {0x1F, 0};
  a.Request(kFnSetEventMask, mask, none);
  a.Request(kFnReset, {}, none);
}

double ThreadCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double WallSeconds() {
  const char* v = std::getenv("VX_BENCH_EMULATOR_SECONDS");
  const double s = v ? std::atof(v) : 3.0;
  return s > 0 ? s : 3.0;
}

void RealTime() {
  emu::Scenario s = emu::DefaultScenario();
  s.bitRateIndex = 0;
  EmulatedAdapter a(AdapterVariant::Usb, s);
  Start(a, 0);
  std::vector<uint8_t> block(emu::kBlockBytes);
  long calls = 0;
  const uint64_t covered = a.CoveredTicks();
  const double cpu0 = ThreadCpuSeconds();
  const double seconds = WallSeconds();
  const auto start = Clock::now();
  while (SecondsSince(start) < seconds) {
    a.Request(kFnGetData, {}, block);
    ++calls;
  }
  const double wall = SecondsSince(start);
  const double cpu = ThreadCpuSeconds() - cpu0;
  const double stream = static_cast<double>(a.CoveredTicks() - covered) / kTicksPerSecond;
  const double percent = 100.0 * cpu / wall;
  PrintLine("emulator CPU, 10 Mbit/s in real time", Fixed(percent, 2) + " % of a core", "<= 2 %",
            Fixed(percent / 2.0, 2) + " to goal (" + Fixed(stream / wall, 3) + " s stream a second, " +
                Fixed(calls / wall, 0) + " reads a second)");
}

void Unpaced() {
  emu::Scenario s = emu::DefaultScenario();
  s.bitRateIndex = 0;
  emu::AdapterOptions o;
  o.paced = false;
  EmulatedAdapter a(AdapterVariant::Usb, s, o);
  Start(a, 0);
  std::vector<uint8_t> block(emu::kBlockBytes);
  double words = 0;
  const uint64_t covered = a.CoveredTicks();
  const auto start = Clock::now();
  while (SecondsSince(start) < 1.0) {
    for (int i = 0; i < 100; ++i) {
      a.Request(kFnGetData, {}, block);
      words += (block[2] | (block[3] << 8)) / 4;
    }
  }
  const double wall = SecondsSince(start);
  const double x = static_cast<double>(a.CoveredTicks() - covered) / kTicksPerSecond / wall;
  PrintLine("emulator unpaced, 10 Mbit/s", Fixed(words / wall / 1e6, 2) + " M words/s", ">= 20 x real time",
            Fixed(x / 20.0, 2) + " to goal (" + Fixed(x, 1) + " x real time)");
}

const Register realTime(50, "emulator-cpu", RealTime);
const Register unpaced(60, "emulator-unpaced", Unpaced);

}  // namespace
}  // namespace vx::bench
