// The two large stores the start-up allocates: the protocol element ring
// (ApeBufferSize slots) and the log's page records (g_LogMaxPages pages of
// 10,000 entries). Each is first clamped to what this machine's memory
// allows (at least 1; at most half the available memory), then created; a
// creation that fails is tried again with half the size until it succeeds or
// nothing is left, each failure with its "Not enough memory" warning.
//
// Thread: the GUI thread (start-up).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx::ui {

// Memory this machine can give now (bytes); 0 when unknown.
uint64_t AvailableMemoryBytes();

// requested clamped to [1, what half of availableBytes holds at bytesPerItem];
// availableBytes 0 (unknown) clamps only from below.
uint32_t ClampToMemory(uint32_t requested, uint64_t bytesPerItem, uint64_t availableBytes);

struct StoreResult {
  uint32_t capacity = 0;              // 0: not even one item could be had
  std::vector<std::string> warnings;  // in the order they are shown
};

using TryCreate = std::function<bool(uint32_t capacity)>;

// The element ring: "Not enough memory\nProtocoltrace possibly restricted" for
// every failed creation, and with "\nMax. %lu elements recordable" when the
// memory clamp cut the requested size.
StoreResult SizeElementStore(uint32_t requested, uint64_t availableBytes, const TryCreate& tryCreate);

// The log page records, the same way ("Log function possibly restricted",
// "Max. %lu log items available" with pages x 10,000).
StoreResult SizeLogPageStore(uint32_t requested, uint64_t availableBytes, const TryCreate& tryCreate);

// The program's ring: memory per slot, and a creation that reports failure
// instead of throwing. Tests replace the creation (nullptr restores it).
uint64_t ApeRingBytesPerSlot();
bool TryCreateProgramApeRing(uint32_t capacity);
void SetApeRingCreatorForTesting(TryCreate creator);

// Log pages: memory per page, and a trial allocation of the page records.
uint64_t LogPageBytes();
bool TryAllocateLogPages(uint32_t pages);
void SetLogPageAllocatorForTesting(TryCreate allocator);

}  // namespace vx::ui
