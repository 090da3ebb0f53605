// Clocks. Which thread: any.
#pragma once

#include <cstdint>

namespace vx {

// Milliseconds of a monotonic clock, 64-bit (never wraps, never jumps).
uint64_t MonotonicMs();
// The same clock read cheaply, a few milliseconds behind at most (for
// checks made very often).
uint64_t MonotonicCoarseMs();
// Wall-clock seconds since 1970-01-01 00:00 UTC.
int64_t WallClockSeconds();

}  // namespace vx
