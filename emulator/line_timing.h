// Line timings of an ARCNET network in adapter ticks (50 ns) for a bit-rate
// index 0 (10 Mbit/s) to 9 (19.5 kbit/s) and an extended time-out index 0-3.
// Every time doubles from one bit-rate index to the next.
#pragma once

#include <cstdint>

namespace vx::emu {

struct LineTiming {
  uint64_t unit = 0;          // one unit interval
  uint64_t byte = 0;          // 11 unit intervals
  uint64_t alert = 0;         // alert burst, 6 unit intervals
  uint64_t turnaround = 0;    // answer delay after a frame
  uint64_t response = 0;      // response time of the time-out setting
  uint64_t reconBurst = 0;    // 765 x 9 unit intervals
  uint64_t reconWaitPerId = 0;// wait per ID below 255 after a reconfiguration
  uint64_t reconTimeout = 0;  // a node that missed the token this long reconfigures

  // Length of a frame of n bytes including its alert burst.
  uint64_t Frame(uint64_t bytes) const { return alert + bytes * byte; }
};

// Time-out multipliers of the extended time-out settings 0-3.
inline constexpr uint64_t kTimeoutFactor[4] = {1, 4, 8, 16};

LineTiming TimingFor(int bitRateIndex, int timeoutIndex);

}  // namespace vx::emu
