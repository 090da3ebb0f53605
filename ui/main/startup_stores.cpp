/*
 * Works out how many log pages can be had: the request is first cut to a share of the available
 * memory, then tried through a callback and halved until a trial succeeds or the count reaches
 * zero. The callback does the allocating, so the sizing loop itself holds no memory. Warnings
 * collect in the result for the caller to show.
 */
#include "main/startup_stores.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "core/string_table.h"
#include "files/log_store.h"

namespace vx::ui {

namespace {

constexpr uint32_t kNotEnoughMemoryId = 21034;
constexpr uint32_t kLogRestrictedId = 21037;
constexpr uint32_t kMaxLogItemsId = 21038;

TryCreate g_logPageAllocator;

}  // namespace

StoreResult SizeLogPageStore(uint32_t requested, uint64_t availableBytes, const TryCreate& tryCreate) {
  StoreResult result;
  const std::string shortWarning = ResString(kNotEnoughMemoryId) + "\n" + ResString(kLogRestrictedId);
  uint32_t capacity = ClampToMemory(requested, LogPageBytes(), availableBytes);
  const bool clamped = capacity < requested;
  // Halving always ends: every failed round at least halves a positive size.
  while (capacity > 0 && !tryCreate(capacity)) {
    result.warnings.push_back(shortWarning);
    // Integer division ends at zero: 5, 2, 1, 0.
    capacity /= 2;
  }
  // Reports the size left after the halving, not the clamped one. If 8 pages are requested, 5 are
  // allowed and only 2 can be allocated, the text names 20,000 entries.
  if (clamped && capacity > 0)
    result.warnings.push_back(shortWarning + "\n" +
                              FormatWithNumber(ResString(kMaxLogItemsId),
                                               static_cast<int64_t>(uint64_t{capacity} * kLogPageEntries)));
  result.capacity = capacity;
  return result;
}

uint32_t ClampToMemory(uint32_t requested, uint64_t bytesPerItem, uint64_t availableBytes) {
  uint64_t capacity = std::max<uint32_t>(requested, 1);
  if (availableBytes > 0 && bytesPerItem > 0) {
    // With 1000 bytes available and 100 per item, 5 items are allowed; with 150 bytes the division
    // gives 0 and is raised to 1.
    const uint64_t allowed = std::max<uint64_t>((availableBytes / 2) / bytesPerItem, 1);
    capacity = std::min(capacity, allowed);
  }
  return static_cast<uint32_t>(std::min<uint64_t>(capacity, std::numeric_limits<uint32_t>::max()));
}

uint64_t LogPageBytes() { return sizeof(S_LOG_PAGE); }

bool TryAllocateLogPages(uint32_t pages) {
  if (g_logPageAllocator) return g_logPageAllocator(pages);
  // The array is freed on return, so success only tells that the pages fitted at this moment. The
  // nothrow form reports failure as null instead of an exception.
  std::unique_ptr<S_LOG_PAGE[]> trial(new (std::nothrow) S_LOG_PAGE[pages]);
  return trial != nullptr;
}

void SetLogPageAllocatorForTesting(TryCreate allocator) { g_logPageAllocator = std::move(allocator); }

}  // namespace vx::ui
