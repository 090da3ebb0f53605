// The log store: the log file, a headerless sequence of 24-byte entries that
// the data fetch thread appends and the log window reads back by index.
//
// Threads: CLog has its own lock; it covers open, close, write, read and the
// page records, so any thread may call any method. Message boxes are shown
// through the host after the lock is released. Generation() changes at every
// open: a reader that sees a new generation (or a failed read) starts again
// from entry 0.
//
// While a run holds the writes (HoldWrites), entries are kept in memory and
// written to the file together, at the end of the first block kLogHoldMs or
// more after the first of them (blocks come every few milliseconds while a
// run lasts); readers of the store (EntryCount, ReadEntry) see each entry at
// once all the same.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "files/log_check.h"
#include "files/log_entry.h"
#include "core/parameters.h"

// First and last time of one page of 10,000 entries.
struct S_LOG_PAGE {
  uint64_t FirstTime = 0;
  uint64_t LastTime = 0;
};

inline constexpr uint32_t kLogPageEntries = 10'000;
// Held writes: at most this many entries, for at most this long.
inline constexpr uint32_t kLogHeldEntries = 4096;
inline constexpr uint64_t kLogHoldMs = 20;

// Entries in the log file: set from the count Open returns, +1 by every
// producer after a successful write.
extern std::atomic<uint32_t> g_LogItemCount;
// Pages the page index can hold (start-up: 1,000); read at every Open.
extern std::atomic<uint32_t> g_LogMaxPages;

namespace vx {

// Whether entries are written at all, and the class filter (bit 0 INFO,
// 1 WARNING, 2 ERROR, 3 FATAL ERROR; LOGSTARTSTOP is always written).
struct LogFilter {
  bool active = false;
  uint32_t classes = 0;
};
LogFilter LogFilterOf(const S_PARAMETERS& p);

// The log file of the run: an absolute LogFileName as it stands, any other
// name under the data folder.
std::string DefaultLogPath(const S_PARAMETERS& p);

class CLog {
 public:
  CLog() = default;
  ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // Opens the log (closing an open one first). path nullptr: DefaultLogPath
  // of g_Parameters (call on the GUI thread or with the settings fixed); a
  // bare name is taken in the program directory, any other unchanged.
  // Truncates when asked (not read-only). count receives the entries. Builds
  // the page index of a non-empty file. Only a regular file is opened.
  // Failures are shown as boxes; a writable open that fails as the last one
  // did (same file, same reason) is not shown again until an open succeeds.
  // A log opened for writing is locked for as long as it is open; a log that
  // another process (or another open) holds is opened read-only instead,
  // neither emptied nor written, and that is shown once (again only after
  // this store has held the lock in between). A log opened read-only (one
  // loaded for viewing) is checked entry by entry first (CheckLogContent): a
  // file that is no log is refused and the open log stays; the damaged
  // entries of a log are left out, its entries numbered on without them, and
  // a box says how many were left out and where.
  bool Open(bool truncate, const char* path, uint32_t* count, bool readOnly);
  void Close();

  // Appends the entry at entry count x 24. Nothing is written (false) when
  // the log is closed, inactive, write-disabled, or the class is filtered.
  // At the size limit the entry becomes "Log too big" and writing stops.
  bool Write(S_LOG_ENTRY& entry, const LogFilter& filter);

  // Held writes (the data fetch thread during a run): entries written while
  // held are kept in memory, up to kLogHeldEntries, and go to the file
  // together when FlushIfDue finds the first of them kLogHoldMs old, when
  // the memory is full, at release and at close. A file write that fails
  // closes the log as a failed Write does; the entries it held are lost
  // and taken off the count.
  void HoldWrites(bool hold);
  void FlushIfDue();

  // Reads entry index. An entry older than minTime marks the log as
  // corrupted: reported once per open; the entry is still delivered.
  bool ReadEntry(S_LOG_ENTRY& out, uint32_t index, uint64_t minTime);

  bool IsOpen() const;
  uint64_t Generation() const { return generation_.load(); }
  uint32_t EntryCount() const;
  std::string Path() const;

  // Page records: the pages in use, copied.
  std::vector<S_LOG_PAGE> Pages() const;
  uint16_t PageCount() const;
  // Every page cleared, one page in use, its times set to time.
  void ResetPages(uint64_t time);

 private:
  void CloseLocked();
  // Writes the held entries; false (log closed, box to post) on failure,
  // when the lost entries are taken off g_LogItemCount but for the last
  // `uncounted` of them (not yet counted by their producer).
  bool FlushLocked(uint32_t uncounted = 0);
  void PostWriteError();
  // The file entry of a store entry.
  uint64_t FileEntryLocked(uint64_t index) const;

  mutable std::mutex m_;
  int fd_ = -1;
  bool open_ = false;
  bool writeDisabled_ = true;
  bool corruptionReported_ = false;
  bool inUseReported_ = false;
  uint32_t entries_ = 0;  // whole entries, held ones included; the next goes to entries_ x 24
  bool hold_ = false;
  std::vector<uint8_t> held_;            // entries from fileEntries_ on, 24 bytes each
  uint32_t fileEntries_ = 0;             // entries written to the file
  // When the first held entry came (coarse monotonic ms + 1; 0: none held),
  // read by FlushIfDue without the lock.
  std::atomic<uint64_t> heldSince_{0};
  // A loaded log with damage: its runs of log entries, each with its first
  // entry's index in the store (none: the store is the file).
  std::vector<LogEntryRun> runs_;
  std::string path_;
  std::string failureShown_;  // the last open failure reported (path and text)
  std::vector<S_LOG_PAGE> pages_;
  uint16_t pageCount_ = 0;
  std::atomic<uint64_t> generation_{0};
};

extern CLog g_Log;

// Writes an entry of the data fetch thread: CLog::Write with the filter of
// g_Parameters (inside the block's ParamsMutex section), and on success
// g_LogItemCount + 1.
bool WriteLogEntry(S_LOG_ENTRY entry);
bool WriteLogEntry(S_LOG_ENTRY entry, const LogFilter& filter);

}  // namespace vx
