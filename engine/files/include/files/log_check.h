// What makes a file a log, checked before a log is loaded for viewing. Every
// 24-byte entry is checked: a log entry has exactly one of the defined type
// bits (bits 0-26 and 31, each with its class) and its six reserved bytes
// are zero, as every entry is written. Times prove nothing either way (a
// replay logs its file's own older times), so they are not looked at.
//
// Whether a file is a log at all is decided by its head, the first
// kLogCheckHead entries, as a whole: not one log entry there (a file of
// zeros, a node map, random bytes) or more entries that are no log entries
// than log entries before its last log entry there (a record file, a
// parameter file) and the file is refused, without reading further. A file
// without a single whole entry is refused too.
//
// A log's damaged entries (zeros or garbage anywhere: at its start, in its
// middle, at its end) are left out and the log entries on both sides kept:
// the check gives the runs of log entries in file order. A damaged end is
// the run of damaged entries that ends the file. Bytes short of a whole
// entry at the end (an interrupted write) are no entry and are not looked
// at. Only the first maxPages x 10,000 entries of a file are looked at (the
// most a log shows), so the work is bounded by that.
//
// Threads: any (reads through the descriptor given, keeps no state).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

// The defined type bits of a log entry.
inline constexpr uint32_t kLogDefinedTypes = 0x87FF'FFFFu;

// Whether a type value is a log entry's: exactly one defined bit.
bool IsLogEntryType(uint32_t type);
// Whether 24 bytes are a log entry: a log entry's type, reserved bytes zero.
bool IsLogEntry(const uint8_t* bytes /* 24 bytes */);

// Log entries first .. first + count - 1 of a file; index: the log entries
// before them (the log's own number of the first).
struct LogEntryRun {
  uint64_t first = 0;
  uint64_t count = 0;
  uint64_t index = 0;
  uint64_t end() const { return first + count; }
};

struct LogContentCheck {
  bool ok = true;
  std::string reason;        // why the file is not a log (empty when ok)
  uint64_t entries = 0;      // when ok: the log entries kept (the entries of runs)
  uint64_t leftOut = 0;      // when ok: the damaged entries that end the file
  std::vector<LogEntryRun> runs;  // when ok: the log entries, in file order
  // When ok: the damaged entries not at the end (before, between and, in a
  // file longer than the entries looked at, after the runs).
  uint64_t damagedEntries = 0;
  uint64_t checked = 0;      // the entries looked at: all, or the first maxPages x 10,000
  uint64_t whole = 0;        // the whole entries of the file
};

// Checks the file open on fd, of size bytes, entry by entry. A file cut
// shorter while it is read is said to have changed.
inline constexpr uint32_t kLogCheckHead = 1024;
LogContentCheck CheckLogContent(int fd, uint64_t size, uint32_t maxPages);

// The text of a failed read of a log: a read that finds the file shorter
// than it was (err 0) means the file changed while it was read.
std::string LogReadErrorText(int err);

}  // namespace vx
