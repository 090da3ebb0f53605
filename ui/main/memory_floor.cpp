#include "main/memory_floor.h"

#include "common/qt_pool_threads.h"
#include "core/shortage_texts.h"
#include "platform/system_info.h"
#include "platform/thread_start.h"

namespace vx::ui {

namespace {

// Qt's own buffers and allocations once its windows are up and drawn (a
// start-up with less than this left has been seen to fail inside Qt).
constexpr unsigned long long kDrawingBytes = 20ull << 20;

}  // namespace

unsigned long long WindowsMemoryFloorBytes() {
  const auto pool = static_cast<unsigned long long>(QtPoolThreads());
  return pool * DefaultThreadStackBytes() + kDrawingBytes;
}

std::optional<std::string> WindowsMemoryShortage() {
  const std::optional<uint64_t> room = ProcessMemoryHeadroomBytes();
  if (!room || *room >= WindowsMemoryFloorBytes()) return std::nullopt;
  return NoMemoryText("The windows cannot be shown under this address-space limit.");
}

}  // namespace vx::ui
