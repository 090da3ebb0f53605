// Creating the element ring when memory is short: the size clamped by the
// memory there is, a failed creation reported instead of thrown, and the
// start-up halving the ring until it can be had.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <mutex>

#include <sys/mman.h>

#include "core/parameters.h"
#include "decode/ape_ring_create.h"
#include "platform/thread_start.h"
#include "support/address_limit.h"

namespace vx {
namespace {

class ApeRingCreate : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard lock(ParamsMutex());
    saved_ = g_Parameters;
  }
  void TearDown() override {
    SetApeRingByteLimitForTesting(std::numeric_limits<uint64_t>::max());
    DestroyApeRing();
    std::lock_guard lock(ParamsMutex());
    g_Parameters = saved_;
  }

 private:
  S_PARAMETERS saved_{};  // the settings as the test found them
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

// Under an address-space limit: a ring whose packet storage cannot be had
// is not made, and the start-up's ring leaves the program room to work.
constexpr uint64_t kMiB = 1 << 20;

// A PAC stored and read back keeps its bytes.
bool KeepsPacketData(ApeRing& ring) {
  S_APE_ELEMENT pac;
  pac.Type = APE_TYPE_PAC;
  pac.Length = pac.Stored = 4;
  const std::array<uint8_t, kPacDataBufferSize> data{1, 2, 3, 4};
  if (!ring.Store(pac, data.data(), true)) return false;
  ApeSlotCopy copy;
  return ring.ReadSlot(0, copy) && !(copy.element.wFlags & APE_FLAG_NO_DATA) && copy.data[3] == 4;
}

TEST_F(ApeRingCreate, UnderAnAddressLimitARingIsMadeWithItsPacketStorageOrNotAtAll) {
  if (!test::kAddressLimitTestable) GTEST_SKIP() << "address-space limits under a sanitizer";
  // 128 MiB hold the slots of a 1,000,000-element ring (48 MB) but not its
  // packet storage; a 100,000-element ring whole.
  EXPECT_EQ(test::RunWithAddressRoom(128 * kMiB, [] {
              if (TryCreateApeRing(1'000'000)) return 1;
              const auto ring = TryCreateApeRing(100'000);
              if (!ring) return 2;
              return KeepsPacketData(*ring) ? 0 : 3;
            }),
            0);
}

TEST_F(ApeRingCreate, StartUpRingLeavesRoomUnderTheProcesssAddressLimit) {
  if (!test::kAddressLimitTestable) GTEST_SKIP() << "address-space limits under a sanitizer";
  {
    std::lock_guard lock(ParamsMutex());
    g_Parameters.ApeBufferSize = 10'000'000;
  }
  // With 512 MiB to go, the ring takes no more than about half of it: 200 MiB
  // can still be mapped after it.
  EXPECT_EQ(test::RunWithAddressRoom(512 * kMiB, [] {
              const ApeRingCreation made = CreateStartupApeRing();
              if (!made.created || !made.reduced) return 1;
              if (!KeepsPacketData(*TheApeRing())) return 2;
              void* rest = mmap(nullptr, 200 * kMiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
              return rest == MAP_FAILED ? 3 : 0;
            }),
            0);
}

// Under a tighter limit the ring still leaves the run its room: after the
// ring and its two page committers, the stacks of the run's other threads
// and its buffers (4 MiB read ahead, a plug-in's 1 MiB queue, the log's
// hold) can be mapped.
TEST_F(ApeRingCreate, StartUpRingLeavesARunsThreadStacksAndBuffersBesideIt) {
  if (!test::kAddressLimitTestable) GTEST_SKIP() << "address-space limits under a sanitizer";
  {
    std::lock_guard lock(ParamsMutex());
    g_Parameters.ApeBufferSize = 10'000'000;
  }
  const uint64_t reserve = kRunThreads * DefaultThreadStackBytes() + kRunBufferBytes;
  const uint64_t runNeeds = (kRunThreads - 2) * DefaultThreadStackBytes() + 6 * kMiB;
  for (const uint64_t room : {reserve + 40 * kMiB, reserve * 3 / 2, 2 * reserve, 4 * reserve}) {
    SCOPED_TRACE(room);
    EXPECT_EQ(test::RunWithAddressRoom(room, [&] {
                const ApeRingCreation made = CreateStartupApeRing();
                if (!made.created) return 1;
                void* rest = mmap(nullptr, runNeeds, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
                return rest == MAP_FAILED ? 2 : 0;
              }),
              0);
  }
}

// The ring's share: half of what is available, less where the run's
// reserve would not be left beside it; nothing known stays nothing known.
TEST(ApeRingShare, HalfOfTheMemoryOrWhatTheRunLeaves) {
  struct Case {
    std::optional<uint64_t> available;
    uint64_t reserve;
    std::optional<uint64_t> forRing;  // what CreateProgramApeRing is given (it takes half)
  };
  for (const Case c : {Case{std::nullopt, 100, std::nullopt}, Case{1000, 100, 1000}, Case{1000, 500, 1000},
                       Case{1000, 600, 800}, Case{1000, 1000, 0}, Case{1000, 5000, 0}, Case{1000, 0, 1000}}) {
    EXPECT_EQ(ApeRingAvailableBytes(c.available, c.reserve), c.forRing)
        << c.available.value_or(0) << " " << c.reserve;
  }
}

}  // namespace
}  // namespace vx
