#include "files/log_check.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "files/log_entry.h"
#include "files/log_store.h"

namespace vx {

namespace {

bool ReadFully(int fd, uint8_t* out, std::size_t n, uint64_t pos) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, out + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

std::string BadEntry(uint64_t index, uint32_t type) {
  char text[96];
  std::snprintf(text, sizeof text, "Entry %llu has no log entry type (0x%08X).",
                static_cast<unsigned long long>(index), type);
  return text;
}

}  // namespace

bool IsLogEntryType(uint32_t type) { return std::has_single_bit(type) && (type & kLogDefinedTypes) != 0; }

LogContentCheck CheckLogContent(int fd, uint64_t size, uint32_t maxPages) {
  // Bytes short of a whole entry at the end are what an interrupted write
  // leaves; they are not part of the log (the next entry overwrites them).
  const uint64_t entries = size / kLogEntrySize;
  auto check = [&](uint64_t first, uint64_t n) -> LogContentCheck {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(n) * kLogEntrySize);
    if (!ReadFully(fd, bytes.data(), bytes.size(), first * kLogEntrySize))
      return {false, std::string("Read error: ") + std::strerror(errno ? errno : EIO)};
    for (uint64_t i = 0; i < n; ++i) {
      const S_LOG_ENTRY e = ReadLogEntry(bytes.data() + i * kLogEntrySize);
      if (!IsLogEntryType(e.Type)) return {false, BadEntry(first + i, e.Type)};
    }
    return {};
  };
  if (LogContentCheck head = check(0, std::min<uint64_t>(entries, kLogCheckHead)); !head.ok) return head;
  const uint64_t pages = std::min<uint64_t>((entries + kLogPageEntries - 1) / kLogPageEntries, maxPages);
  for (uint64_t p = 1; p <= pages; ++p) {
    const uint64_t last = std::min(p * kLogPageEntries, entries) - 1;
    if (LogContentCheck r = check(last, 1); !r.ok) return r;
    if (p < pages)
      if (LogContentCheck r = check(p * kLogPageEntries, 1); !r.ok) return r;
  }
  return {};
}

}  // namespace vx
