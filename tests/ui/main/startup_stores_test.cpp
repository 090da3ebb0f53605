/*
 * Checks how the log page store gets its size at startup: the wanted count is clamped to memory,
 * then halved until a creation succeeds, with a warning for each failure. A fake creator with a
 * fixed limit stands in for the allocation.
 */
#include "main/startup_stores.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx::ui {
namespace {

const char kLogShort[] = "Not enough memory\nLog function possibly restricted";

// A creation that fails above a limit and records what it was asked.
struct Creator {
  uint32_t limit;
  std::vector<uint32_t> asked;
  bool operator()(uint32_t n) {
    asked.push_back(n);
    return n <= limit;
  }
};

TEST(StartupStores, AFailedAllocationHalvesTheLogPagesWithAWarning) {
  Creator creator{600, {}};
  // Free memory 0 means unknown, so nothing is clamped. std::ref keeps the record in this creator,
  // not in a copy.
  const StoreResult r = SizeLogPageStore(1000, 0, std::ref(creator));
  EXPECT_EQ(r.capacity, 500u);
  EXPECT_EQ(creator.asked, (std::vector<uint32_t>{1000, 500}));
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], kLogShort);
}

TEST(StartupStores, TheHalvingEndsWhenNothingCanBeHad) {
  Creator creator{0, {}};
  const StoreResult r = SizeLogPageStore(0xFFFFFFFFu, 0, std::ref(creator));
  EXPECT_EQ(r.capacity, 0u);
  EXPECT_EQ(creator.asked.size(), 32u);  // 2^32 - 1 halved down to 1
  EXPECT_EQ(creator.asked.back(), 1u);
  EXPECT_EQ(r.warnings.size(), 32u);
}

TEST(StartupStores, SizesAreClampedToAtLeastOneAndToHalfTheFreeMemory) {
  EXPECT_EQ(ClampToMemory(0, 100, 0), 1u);
  EXPECT_EQ(ClampToMemory(0, 100, 1'000'000), 1u);
  EXPECT_EQ(ClampToMemory(100'000, 100, 0), 100'000u);  // memory unknown
  // Half of 2,000,000 bytes at 100 bytes each leaves 10,000.
  EXPECT_EQ(ClampToMemory(100'000, 100, 2'000'000), 10'000u);
  EXPECT_EQ(ClampToMemory(100'000, 100, 10), 1u);
}

TEST(StartupStores, ClampedLogPagesSayHowManyEntriesAreLeft) {
  Creator creator{300, {}};
  const StoreResult r = SizeLogPageStore(1000, 2 * 500 * LogPageBytes(), std::ref(creator));
  // Half the memory holds 500 pages, above the limit of 300, so one halving gives 250. The second
  // warning counts the final capacity: 250 pages of 10,000 entries.
  EXPECT_EQ(r.capacity, 250u);
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0], "Not enough memory\nLog function possibly restricted");
  EXPECT_EQ(r.warnings[1],
            "Not enough memory\nLog function possibly restricted\nMax. 2500000 log items available");
}

}  // namespace
}  // namespace vx::ui
