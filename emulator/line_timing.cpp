#include "emulator/line_timing.h"

namespace vx::emu {

namespace {
// ns at 2.5 Mbit/s (bit-rate index 2) scaled to ticks at index i:
// ns * 2^i / 4 / 50, rounded.
uint64_t Scaled(uint64_t nsAt25, int i) {
  const uint64_t num = nsAt25 << i;
  return (num + 100) / 200;
}
}  // namespace

LineTiming TimingFor(int bitRateIndex, int timeoutIndex) {
  const int i = bitRateIndex < 0 ? 0 : (bitRateIndex > 9 ? 9 : bitRateIndex);
  const int t = timeoutIndex < 0 ? 0 : (timeoutIndex > 3 ? 3 : timeoutIndex);
  LineTiming lt;
  lt.unit = Scaled(400, i);            // 400 ns at 2.5 Mbit/s = 8 ticks
  lt.byte = 11 * lt.unit;
  lt.alert = 6 * lt.unit;
  lt.turnaround = Scaled(12'600, i);
  lt.response = Scaled(74'700, i) * kTimeoutFactor[t];
  lt.reconBurst = 765 * 9 * lt.unit;
  lt.reconWaitPerId = Scaled(146'000, i);
  lt.reconTimeout = Scaled(840'000'000ull, i);
  return lt;
}

}  // namespace vx::emu
