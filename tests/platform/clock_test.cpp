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
    const uint64_t fine = MonotonicMs();
    const uint64_t coarse = MonotonicCoarseMs();
    EXPECT_LE(coarse, fine + 1);
    EXPECT_GE(coarse + 50, fine);
    EXPECT_GE(coarse, last);
    last = coarse;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
