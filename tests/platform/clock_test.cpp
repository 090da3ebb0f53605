// The monotonic clocks: the coarse one follows the fine one closely and
// never goes back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"

using namespace vx;

TEST(Clock, TheCoarseClockFollowsTheMonotonicOneAndNeverGoesBack) {
  uint64_t last = MonotonicCoarseMs();
  for (int i = 0; i < 20; ++i) {
    // The fine clock read on both sides: a thread kept away between two
    // reads does not make either clock look wrong.
    const uint64_t before = MonotonicMs();
    const uint64_t coarse = MonotonicCoarseMs();
    const uint64_t after = MonotonicMs();
    EXPECT_LE(coarse, after + 1);
    EXPECT_GE(coarse + 50, before);
    EXPECT_GE(coarse, last);
    last = coarse;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
