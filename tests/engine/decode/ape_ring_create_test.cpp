// Creating the element ring when memory is short: the size clamped by the
// memory there is, a failed creation reported instead of thrown, and the
// start-up halving the ring until it can be had.
#include <gtest/gtest.h>

#include <limits>

#include "decode/ape_ring_create.h"

namespace vx {
namespace {

class ApeRingCreate : public ::testing::Test {
 protected:
  void TearDown() override {
    SetApeRingByteLimitForTesting(std::numeric_limits<uint64_t>::max());
    DestroyApeRing();
  }
};

TEST_F(ApeRingCreate, MemoryFigureGrowsBySlotAndClampsTheCapacity) {
  EXPECT_EQ(ApeRingBytes(2000) - ApeRingBytes(1000), 1000 * ApeRing::SlotBytes());
  EXPECT_GE(ApeRing::SlotBytes(), sizeof(S_APE_ELEMENT) + kPacDataBufferSize);
  EXPECT_EQ(ApeRingBytes(0), ApeRingBytes(1));  // capacity 0 is taken as 1
  const struct { uint32_t wanted; uint64_t budget; uint32_t capacity; } cases[] = {
      {100'000, ApeRingBytes(100'000), 100'000},
      {100'000, ApeRingBytes(100'000) - 1, 99'999},
      {100'000, ApeRingBytes(2'500) + ApeRing::SlotBytes() / 2, 2'500},
      {100'000, 0, 1},
      {0, 0, 1},
      {4'000'000'000u, std::numeric_limits<uint64_t>::max(), 4'000'000'000u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ApeCapacityForMemory(c.wanted, c.budget), c.capacity) << c.wanted << " " << c.budget;
}

TEST_F(ApeRingCreate, TryCreateReportsFailureInsteadOfThrowing) {
  SetApeRingByteLimitForTesting(ApeRingBytes(100));
  EXPECT_FALSE(TryCreateApeRing(101));
  const auto ring = TryCreateApeRing(100);
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->Capacity(), 100u);
  ASSERT_TRUE(CreateApeRing(50));
  EXPECT_FALSE(CreateApeRing(200));
  EXPECT_EQ(TheApeRing(), nullptr);  // the old ring is gone, no new one
}

TEST_F(ApeRingCreate, StartUpClampsByAvailableMemoryAndHalvesAfterAFailure) {
  // Half the available memory holds 300 slots.
  ApeRingCreation c = CreateProgramApeRing(1'000, 2 * ApeRingBytes(300));
  EXPECT_TRUE(c.created);
  EXPECT_TRUE(c.reduced);
  EXPECT_EQ(c.capacity, 300u);
  ASSERT_NE(TheApeRing(), nullptr);
  EXPECT_EQ(TheApeRing()->Capacity(), 300u);

  // Enough memory reported, but the creation fails above 300 slots: 1000, 500, 250.
  SetApeRingByteLimitForTesting(ApeRingBytes(300));
  c = CreateProgramApeRing(1'000, std::nullopt);
  EXPECT_TRUE(c.created);
  EXPECT_TRUE(c.reduced);
  EXPECT_EQ(c.capacity, 250u);
  EXPECT_EQ(ApeRingReducedText(c.capacity),
            "Not enough memory\nProtocoltrace possibly restricted\nMax. 250 elements recordable");
  EXPECT_EQ(ApeRingCreationWarning(c), ApeRingReducedText(250));

  // Not even one slot.
  SetApeRingByteLimitForTesting(0);
  c = CreateProgramApeRing(1'000, std::nullopt);
  EXPECT_FALSE(c.created);
  EXPECT_EQ(TheApeRing(), nullptr);
  EXPECT_EQ(ApeRingCreationWarning(c), "Not enough memory\nProtocoltrace possibly restricted");

  // Nothing short: the wanted size.
  SetApeRingByteLimitForTesting(std::numeric_limits<uint64_t>::max());
  c = CreateProgramApeRing(1'000, ApeRingBytes(1'000) * 2);
  EXPECT_TRUE(c.created);
  EXPECT_FALSE(c.reduced);
  EXPECT_EQ(c.capacity, 1'000u);
  EXPECT_EQ(ApeRingCreationWarning(c), "");
}

}  // namespace
}  // namespace vx
