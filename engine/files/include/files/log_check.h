// What makes a file a log, checked before a log is loaded for viewing: its
// 24-byte entries each have exactly one of the defined type bits (bits 0-26
// and 31, each with its class). A node map, a record file or random bytes
// fail within their first entries. Bytes short of a whole entry at the end
// (an interrupted write) are no entry and are not looked at.
//
// Threads: any (reads through the descriptor given, keeps no state).
#pragma once

#include <cstdint>
#include <string>

namespace vx {

// The defined type bits of a log entry.
inline constexpr uint32_t kLogDefinedTypes = 0x87FF'FFFFu;

// Whether a type value is a log entry's: exactly one defined bit.
bool IsLogEntryType(uint32_t type);

struct LogContentCheck {
  bool ok = true;
  std::string reason;  // why the file is not a log (empty when ok)
};

// Checks the file open on fd, of size bytes: the entries read (the first
// kLogCheckHead, then the first and last of every 10,000, up to maxPages
// pages) have a log entry's type.
inline constexpr uint32_t kLogCheckHead = 1024;
LogContentCheck CheckLogContent(int fd, uint64_t size, uint32_t maxPages);

}  // namespace vx
