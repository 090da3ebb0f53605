#include "main/startup_stores.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx::ui {
namespace {

const char kRingShort[] = "Not enough memory\nProtocoltrace possibly restricted";

// A creation that fails above a limit and records what it was asked.
struct Creator {
  uint32_t limit;
  std::vector<uint32_t> asked;
  bool operator()(uint32_t n) {
    asked.push_back(n);
    return n <= limit;
  }
};

TEST(StartupStores, AFailedRingCreationHalvesTheCapacityWithAWarning) {
  Creator creator{60'000, {}};
  const StoreResult r = SizeElementStore(100'000, 0, std::ref(creator));
  EXPECT_EQ(r.capacity, 50'000u);
  EXPECT_EQ(creator.asked, (std::vector<uint32_t>{100'000, 50'000}));
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], kRingShort);
}

TEST(StartupStores, TheHalvingEndsWhenNothingCanBeHad) {
  Creator creator{0, {}};
  const StoreResult r = SizeElementStore(0xFFFFFFFFu, 0, std::ref(creator));
  EXPECT_EQ(r.capacity, 0u);
  EXPECT_EQ(creator.asked.size(), 32u);  // 2^32 - 1 halved down to 1
  EXPECT_EQ(creator.asked.back(), 1u);
  EXPECT_EQ(r.warnings.size(), 32u);
}

TEST(StartupStores, SizesAreClampedToAtLeastOneAndToHalfTheFreeMemory) {
  EXPECT_EQ(ClampToMemory(0, 100, 0), 1u);
  EXPECT_EQ(ClampToMemory(0, 100, 1'000'000), 1u);
  EXPECT_EQ(ClampToMemory(100'000, 100, 0), 100'000u);  // memory unknown
  EXPECT_EQ(ClampToMemory(100'000, 100, 2'000'000), 10'000u);
  EXPECT_EQ(ClampToMemory(100'000, 100, 10), 1u);
}

TEST(StartupStores, AClampedRingSaysHowManyElementsAreLeft) {
  Creator creator{0xFFFFFFFFu, {}};
  const uint64_t available = 2 * 1000 * ApeRingBytesPerSlot();
  const StoreResult r = SizeElementStore(100'000, available, std::ref(creator));
  EXPECT_EQ(r.capacity, 1000u);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], std::string(kRingShort) + "\nMax. 1000 elements recordable");
}

TEST(StartupStores, LogPagesLikewiseWithTheirEntryCount) {
  Creator creator{300, {}};
  const StoreResult r = SizeLogPageStore(1000, 2 * 500 * LogPageBytes(), std::ref(creator));
  EXPECT_EQ(r.capacity, 250u);
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0], "Not enough memory\nLog function possibly restricted");
  EXPECT_EQ(r.warnings[1],
            "Not enough memory\nLog function possibly restricted\nMax. 2500000 log items available");
}

TEST(StartupStores, TheProgramRingCreationCanBeMadeToFail) {
  SetApeRingCreatorForTesting([](uint32_t n) { return n <= 10; });
  const StoreResult r = SizeElementStore(40, 0, TryCreateProgramApeRing);
  SetApeRingCreatorForTesting(nullptr);
  EXPECT_EQ(r.capacity, 10u);
  EXPECT_EQ(r.warnings.size(), 2u);
}

}  // namespace
}  // namespace vx::ui
