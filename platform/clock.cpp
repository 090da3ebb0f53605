/*
 * Reads steady time for measuring intervals and wall time for dates; the coarse reading falls back
 * to the full one if its call fails.
 */
#include "platform/clock.h"

#include <chrono>

#include <time.h>

namespace vx {

uint64_t MonotonicMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t MonotonicCoarseMs() {
  timespec t{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0) return MonotonicMs();
  // Truncates: 2 s and 1,999,999 ns give 2001.
  return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1'000'000u;
}

int64_t WallClockSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace vx
