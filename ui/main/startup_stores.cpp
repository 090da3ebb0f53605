#include "main/startup_stores.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <sstream>

#include "core/string_table.h"
#include "decode/ape_ring.h"
#include "files/log_store.h"

namespace vx::ui {

namespace {

constexpr uint32_t kNotEnoughMemoryId = 21034;
constexpr uint32_t kProtocolTraceRestrictedId = 21035;
constexpr uint32_t kMaxElementsId = 21036;
constexpr uint32_t kLogRestrictedId = 21037;
constexpr uint32_t kMaxLogItemsId = 21038;

TryCreate g_ringCreator;
TryCreate g_logPageAllocator;

StoreResult SizeStore(uint32_t requested, uint64_t bytesPerItem, uint64_t availableBytes,
                      const TryCreate& tryCreate, uint32_t restrictedId, uint32_t maxId, uint64_t itemsPerUnit) {
  StoreResult result;
  const std::string shortWarning = ResString(kNotEnoughMemoryId) + "\n" + ResString(restrictedId);
  uint32_t capacity = ClampToMemory(requested, bytesPerItem, availableBytes);
  const bool clamped = capacity < requested;
  // Halving always ends: every failed round at least halves a positive size.
  while (capacity > 0 && !tryCreate(capacity)) {
    result.warnings.push_back(shortWarning);
    capacity /= 2;
  }
  if (clamped && capacity > 0)
    result.warnings.push_back(shortWarning + "\n" +
                              FormatWithNumber(ResString(maxId), static_cast<int64_t>(capacity * itemsPerUnit)));
  result.capacity = capacity;
  return result;
}

}  // namespace

uint64_t AvailableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    std::istringstream fields(line.substr(13));
    uint64_t kb = 0;
    if (fields >> kb) return kb * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  return 0;
}

uint32_t ClampToMemory(uint32_t requested, uint64_t bytesPerItem, uint64_t availableBytes) {
  uint64_t capacity = std::max<uint32_t>(requested, 1);
  if (availableBytes > 0 && bytesPerItem > 0) {
    const uint64_t allowed = std::max<uint64_t>((availableBytes / 2) / bytesPerItem, 1);
    capacity = std::min(capacity, allowed);
  }
  return static_cast<uint32_t>(std::min<uint64_t>(capacity, std::numeric_limits<uint32_t>::max()));
}

StoreResult SizeElementStore(uint32_t requested, uint64_t availableBytes, const TryCreate& tryCreate) {
  return SizeStore(requested, ApeRingBytesPerSlot(), availableBytes, tryCreate, kProtocolTraceRestrictedId,
                   kMaxElementsId, 1);
}

StoreResult SizeLogPageStore(uint32_t requested, uint64_t availableBytes, const TryCreate& tryCreate) {
  return SizeStore(requested, LogPageBytes(), availableBytes, tryCreate, kLogRestrictedId, kMaxLogItemsId,
                   kLogPageEntries);
}

// A slot holds an element, its lock and serial, and at most one packet's data.
uint64_t ApeRingBytesPerSlot() { return sizeof(S_APE_ELEMENT) + 64 + kPacDataBufferSize; }

bool TryCreateProgramApeRing(uint32_t capacity) {
  if (g_ringCreator) return g_ringCreator(capacity);
  try {
    CreateApeRing(capacity);
    return TheApeRing() != nullptr;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void SetApeRingCreatorForTesting(TryCreate creator) { g_ringCreator = std::move(creator); }

uint64_t LogPageBytes() { return sizeof(S_LOG_PAGE); }

bool TryAllocateLogPages(uint32_t pages) {
  if (g_logPageAllocator) return g_logPageAllocator(pages);
  std::unique_ptr<S_LOG_PAGE[]> trial(new (std::nothrow) S_LOG_PAGE[pages]);
  return trial != nullptr;
}

void SetLogPageAllocatorForTesting(TryCreate allocator) { g_logPageAllocator = std::move(allocator); }

}  // namespace vx::ui
