// The log's page records that the start-up allocates (g_LogMaxPages pages
// of 10,000 entries): first clamped to what this machine's memory allows (at
// least 1; at most half the available memory), then allocated; an
// allocation that fails is tried again with half the size until it succeeds
// or nothing is left, each failure with its "Not enough memory" warning.
// (The element ring is sized the same way by the engine's
// CreateProgramApeRing.)
//
// Thread: the GUI thread (start-up).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx::ui {

// requested clamped to [1, what half of availableBytes holds at bytesPerItem];
// availableBytes 0 (unknown) clamps only from below.
uint32_t ClampToMemory(uint32_t requested, uint64_t bytesPerItem, uint64_t availableBytes);

struct StoreResult {
  uint32_t capacity = 0;              // 0: not even one item could be had
  std::vector<std::string> warnings;  // in the order they are shown
};

using TryCreate = std::function<bool(uint32_t capacity)>;

// The log page records: "Not enough memory\nLog function possibly restricted"
// for every failed allocation, and with "\nMax. %lu log items available"
// (pages x 10,000) when the memory clamp cut the requested size.
StoreResult SizeLogPageStore(uint32_t requested, uint64_t availableBytes, const TryCreate& tryCreate);

// Log pages: memory per page, and a trial allocation of the page records.
uint64_t LogPageBytes();
bool TryAllocateLogPages(uint32_t pages);
void SetLogPageAllocatorForTesting(TryCreate allocator);

}  // namespace vx::ui
