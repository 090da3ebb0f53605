// What makes a file a log, checked before a log is loaded for viewing: its
// 24-byte entries each have exactly one of the defined type bits (bits 0-26
// and 31, each with its class). A node map, a record file or random bytes
// fail within their first entries and are refused, as is a file without a
// single whole entry. A log damaged at its end (the zeros or garbage a crash
// or a power cut leaves there) is a log up to the damage: the entries after
// it are left out. Bytes short of a whole entry at the end (an interrupted
// write) are no entry and are not looked at.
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
  std::string reason;    // why the file is not a log (empty when ok)
  uint64_t entries = 0;  // when ok: the entries before the damage, if any
  uint64_t leftOut = 0;  // when ok: the whole entries from the damage on
};

// Checks the file open on fd, of size bytes. The damaged end is the run of
// entries without a log entry's type that ends the file. Before it, the
// entries read (the first kLogCheckHead, then the first and last of every
// 10,000, up to maxPages pages) have a log entry's type: a failure among
// the first kLogCheckHead means the file is no log; a later one ends the
// log there. A file cut shorter while it is read is said to have changed.
inline constexpr uint32_t kLogCheckHead = 1024;
LogContentCheck CheckLogContent(int fd, uint64_t size, uint32_t maxPages);

// The text of a failed read of a log: a read that finds the file shorter
// than it was (err 0) means the file changed while it was read.
std::string LogReadErrorText(int err);

}  // namespace vx
