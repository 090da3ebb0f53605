// Creation and sizing of the protocol element ring.
#include "decode/ape_ring_create.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <new>

#include "core/parameters.h"
#include "decode/ape_ring_slots.h"
#include "platform/system_info.h"
#include "platform/thread_start.h"

namespace vx {

namespace {

// TryCreateApeRing compares the computed worst case with this; the initial maximum refuses no
// capacity.
std::atomic<uint64_t> g_byteLimit{std::numeric_limits<uint64_t>::max()};

}  // namespace

namespace {

// The ring object and its storage's fixed part.
uint64_t FixedBytes() { return sizeof(ApeRing) + ApeSlotStore::FixedBytes(); }

}  // namespace

uint64_t ApeRingBytes(uint32_t slots) {
  return FixedBytes() + uint64_t{std::max<uint32_t>(slots, 1)} * ApeRing::SlotBytes();
}

// The result stays within 1 to wanted, so it can be 1 even when the budget does not hold a single
// slot; whether that ring can be had shows only at creation.
uint32_t ApeCapacityForMemory(uint32_t wanted, uint64_t budgetBytes) {
  wanted = std::max<uint32_t>(wanted, 1);
  if (ApeRingBytes(wanted) <= budgetBytes) return wanted;
  // Keeps the unsigned subtraction below from wrapping to a huge slot count.
  if (budgetBytes <= FixedBytes()) return 1;
  const uint64_t fits = (budgetBytes - FixedBytes()) / ApeRing::SlotBytes();
  return static_cast<uint32_t>(std::clamp<uint64_t>(fits, 1, wanted));
}

std::unique_ptr<ApeRing> TryCreateApeRing(uint32_t capacity) {
  if (ApeRingBytes(capacity) > g_byteLimit.load()) return nullptr;
  try {
    return std::make_unique<ApeRing>(capacity);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void SetApeRingByteLimitForTesting(uint64_t bytes) { g_byteLimit.store(bytes); }

// Without a memory figure the full wanted capacity is tried first. Each failure halves it: 300,
// 150, 75, 37 and so on down to 1.
ApeRingCreation CreateProgramApeRing(uint32_t wanted, std::optional<uint64_t> availableBytes) {
  wanted = std::max<uint32_t>(wanted, 1);
  uint32_t capacity = availableBytes ? ApeCapacityForMemory(wanted, *availableBytes / 2) : wanted;
  for (;;) {
    if (CreateApeRing(capacity)) return {true, capacity, capacity < wanted};
    // Ends the loop before halving would give 0. A failed creation also counts as reduced.
    if (capacity == 1) return {false, 0, true};
    capacity /= 2;
  }
}

std::string ApeRingReducedText(uint32_t capacity) {
  return "Not enough memory\nProtocoltrace possibly restricted\nMax. " + std::to_string(capacity) +
         " elements recordable";
}

uint64_t RunReserveBytes() { return kRunThreads * uint64_t{DefaultThreadStackBytes()} + kRunBufferBytes; }

// With 8 GiB available and 1 GiB reserved, 7 are left, doubled to 14 and capped at 8: the ring's
// budget is 4. With 6 reserved, 2 are left, doubled to 4: the budget is 2.
std::optional<uint64_t> ApeRingAvailableBytes(std::optional<uint64_t> availableBytes, uint64_t reserveBytes) {
  if (!availableBytes) return std::nullopt;
  const uint64_t available = *availableBytes;
  // A reserve above the available memory leaves 0 instead of wrapping.
  const uint64_t beside = available - std::min(available, reserveBytes);
  // CreateProgramApeRing takes half of what it is given: the ring gets
  // half the memory, or what the run leaves when that is less.
  return std::min(available, beside > UINT64_MAX / 2 ? UINT64_MAX : 2 * beside);
}

std::optional<uint64_t> ApeRingAvailableBytes(uint32_t extraThreads) {
  return ApeRingAvailableBytes(AvailableMemoryBytes(), RunReserveBytes() + extraThreads * uint64_t{DefaultThreadStackBytes()});
}

ApeRingCreation CreateStartupApeRing(uint32_t extraThreads) {
  uint32_t wanted = 0;
  {
    // Held only while the setting is copied, not during the ring's creation.
    std::lock_guard lock(ParamsMutex());
    wanted = g_Parameters.ApeBufferSize;
  }
  return CreateProgramApeRing(wanted, ApeRingAvailableBytes(extraThreads));
}

std::string ApeRingCreationWarning(const ApeRingCreation& creation) {
  // Tested first: a failed creation has reduced set too, and would otherwise be reported with a
  // maximum of 0 elements. An empty text means there is nothing to warn about.
  if (!creation.created) return "Not enough memory\nProtocoltrace possibly restricted";
  return creation.reduced ? ApeRingReducedText(creation.capacity) : std::string();
}

}  // namespace vx
