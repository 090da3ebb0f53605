#include "files/log_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/host.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "files/log_check.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/regular_file.h"

std::atomic<uint32_t> g_LogItemCount{0};
std::atomic<uint32_t> g_LogMaxPages{1000};

namespace vx {

CLog g_Log;

namespace {

MessageBoxRequest ErrorBox(std::string text) { return {std::move(text), ResString(ids::kError), BoxIcon::Error, kNoOwner}; }

bool ReadAt(int fd, uint8_t* out, std::size_t n, uint64_t pos) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, out + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = 0;  // the file is shorter than its entries: it changed
      return false;
    }
    done += static_cast<std::size_t>(r);
  }
  return true;
}

// `written` receives the bytes that reached the file, also on failure.
bool WriteAt(int fd, const uint8_t* in, std::size_t n, uint64_t pos, std::size_t* written = nullptr) {
  std::size_t done = 0;
  bool ok = true;
  while (done < n) {
    const ssize_t r = ::pwrite(fd, in + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(r);
  }
  if (written) *written = done;
  return ok;
}

// Opens the log for writing: the process that writes a log holds its lock
// for as long as it is open. A log locked by another process is opened
// read-only instead (inUse), and never emptied.
OpenedFile OpenForWriting(const std::string& name, bool truncate, bool& inUse) {
  inUse = false;
  OpenedFile opened = OpenRegularFile(name, FileAccess::ReadWrite);
  if (!opened) return opened;
  if (TryLockFile(opened.fd.get()) == LockResult::Busy) {
    inUse = true;
    return OpenRegularFile(name, FileAccess::Read);
  }
  // Locked, or on a file system without locks: written as before.
  if (truncate && ::ftruncate(opened.fd.get(), 0) != 0) return OpenedFile{UniqueFd{}, errno};
  return opened;
}

// The line of a place left out: its file entries and where the list goes on.
std::string DamagedPlaceText(uint64_t first, uint64_t end, uint64_t listIndex, uint64_t listEntries) {
  char text[160];
  const int n = end - first == 1
                    ? std::snprintf(text, sizeof text, "file entry %llu", static_cast<unsigned long long>(first))
                    : std::snprintf(text, sizeof text, "file entries %llu-%llu", static_cast<unsigned long long>(first),
                                    static_cast<unsigned long long>(end - 1));
  std::string out(text, static_cast<std::size_t>(std::max(n, 0)));
  const auto at = static_cast<unsigned long long>(listIndex);
  if (listIndex == 0) {
    std::snprintf(text, sizeof text, ", before entry 0 of the list");
  } else if (listIndex >= listEntries) {
    std::snprintf(text, sizeof text, ", after entry %llu of the list", at - 1);
  } else {
    std::snprintf(text, sizeof text, ", between entries %llu and %llu of the list", at - 1, at);
  }
  return out + text;
}

// Places named one by one; more are counted.
constexpr std::size_t kDamagedPlacesNamed = 5;

// What a loaded log's check left out, for its message box (empty: nothing).
std::string DamageText(const LogContentCheck& check) {
  std::string out;
  char text[160];
  if (check.damagedEntries > 0) {
    std::snprintf(text, sizeof text, "The log file is damaged inside:\n%llu %s left out:",
                  static_cast<unsigned long long>(check.damagedEntries),
                  check.damagedEntries == 1 ? "entry was" : "entries were");
    out = text;
    // The places: before each run that does not follow the one before it,
    // and after the last in a file longer than the entries looked at.
    std::size_t places = 0;
    auto place = [&](uint64_t first, uint64_t end, uint64_t listIndex) {
      if (places++ < kDamagedPlacesNamed) out += "\n" + DamagedPlaceText(first, end, listIndex, check.entries);
    };
    uint64_t next = 0;
    for (const LogEntryRun& run : check.runs) {
      if (run.first > next) place(next, run.first, run.index);
      next = run.end();
    }
    if (check.leftOut == 0 && next < check.checked) place(next, check.checked, check.entries);
    if (places > kDamagedPlacesNamed) {
      const std::size_t more = places - kDamagedPlacesNamed;
      std::snprintf(text, sizeof text, "\nand %llu more %s.", static_cast<unsigned long long>(more),
                    more == 1 ? "place" : "places");
      out += text;
    } else {
      out += '.';
    }
  }
  if (check.leftOut > 0) {
    if (!out.empty()) out += "\n\n";
    std::snprintf(text, sizeof text, "The end of the log file is damaged:\n%llu entries at its end were left out.",
                  static_cast<unsigned long long>(check.leftOut));
    out += text;
  }
  return out;
}

}  // namespace

LogFilter LogFilterOf(const S_PARAMETERS& p) { return {p.LogActive != 0, p.LogClasses}; }

std::string DefaultLogPath(const S_PARAMETERS& p) {
  const std::string name(ParamText(p.LogFileName));
  if (IsAbsolutePath(name)) return name;
  return DataFolder() + "/" + name;
}

CLog::~CLog() { Close(); }

bool CLog::Open(bool truncate, const char* path, uint32_t* count, bool readOnly) {
  std::vector<MessageBoxRequest> boxes;
  bool ok = false;
  {
    std::unique_lock lock(m_);
    if (count) *count = 0;
    std::string name;
    if (path) {
      name = MakeProgramPath(path);
    } else {
      name = DefaultLogPath(g_Parameters);
      if (!readOnly) EnsureFolder(DataFolder());
    }
    // A log loaded for viewing is opened and checked before the open log is
    // let go: a file that fails either way leaves everything as it was.
    OpenedFile opened;
    LogContentCheck check;
    const bool loading = readOnly;  // a log loaded for viewing, checked first
    std::string damageText;         // what its check left out
    if (loading) {
      opened = OpenRegularFile(name, FileAccess::Read);
      struct stat probe{};
      if (opened && ::fstat(opened.fd.get(), &probe) != 0) opened = OpenedFile{UniqueFd{}, errno};
      if (!opened) {
        boxes.push_back(ErrorBox(std::string("Failed to open the log file:\n") + OpenErrorText(opened.error)));
        boxes.back().icon = BoxIcon::Warning;
      } else if (check = CheckLogContent(opened.fd.get(), static_cast<uint64_t>(probe.st_size),
                                         std::max<uint32_t>(g_LogMaxPages.load(), 1));
                 !check.ok) {
        boxes.push_back(ErrorBox("The file is not a log file:\n" + name + "\n" + check.reason));
        opened = OpenedFile{};
      }
      if (!opened) {
        lock.unlock();
        for (auto& box : boxes) Host().ShowMessage(std::move(box));
        return false;
      }
    }
    generation_.fetch_add(1);
    CloseLocked();
    writeDisabled_ = readOnly;
    corruptionReported_ = false;

    bool inUse = false;
    if (!readOnly) opened = OpenForWriting(name, truncate, inUse);
    if (inUse) {
      readOnly = true;
      writeDisabled_ = true;
      if (!inUseReported_) {
        inUseReported_ = true;
        boxes.push_back({ResString(ids::kLogInUseElsewhere), ResString(ids::kWarning), BoxIcon::Warning, kNoOwner});
      }
    } else if (opened && !readOnly) {
      inUseReported_ = false;  // ours now: a later conflict is told again
    }
    struct stat st{};
    if (opened && ::fstat(opened.fd.get(), &st) != 0) opened = OpenedFile{UniqueFd{}, errno};
    if (!opened) {
      // The program's own log is opened at start-up and again by every run:
      // the same failure is shown once, until an open succeeds.
      std::string text = std::string("Failed to open the log file:\n") + OpenErrorText(opened.error);
      const std::string failure = name + '\n' + text;
      if (readOnly || failure != failureShown_) {
        boxes.push_back(ErrorBox(std::move(text)));
        boxes.back().icon = BoxIcon::Warning;
        if (!readOnly) failureShown_ = failure;
      }
    } else {
      failureShown_.clear();
      fd_ = opened.fd.release();
      path_ = name;
      decltype(held_)().swap(held_);  // a log opened anew holds nothing back, nor memory for it
      const uint32_t maxPages = std::max<uint32_t>(g_LogMaxPages.load(), 1);
      const uint64_t maxEntries = uint64_t{maxPages} * kLogPageEntries;
      // A loaded log is its log entries: the damaged ones are left out and
      // the store's entries map onto the runs of the file.
      runs_.clear();
      const uint64_t whole = static_cast<uint64_t>(st.st_size) / kLogEntrySize;
      if (loading) {
        damageText = DamageText(check);
        // Without damage before the last log entry the store is the file.
        if (check.runs.size() > 1 || check.runs[0].first > 0) runs_ = std::move(check.runs);
        entries_ = static_cast<uint32_t>(std::min<uint64_t>(check.entries, UINT32_MAX));
      } else {
        entries_ = static_cast<uint32_t>(std::min<uint64_t>(whole, UINT32_MAX));
      }
      fileEntries_ = entries_;
      // A loaded log bigger than the store shows its first entries only.
      const bool tooBig = loading ? check.whole > check.checked || entries_ >= maxEntries : whole >= maxEntries;
      if (!tooBig) {
        if (!readOnly) writeDisabled_ = false;
      } else {
        boxes.push_back({"Logfile too big. Not all entries are displayed.", ResString(ids::kWarning),
                         BoxIcon::Warning, kNoOwner});
      }
      // The page index is this log's alone: a new or empty log has one page,
      // cleared, and no record of an earlier log stays.
      pages_.assign(maxPages, S_LOG_PAGE{});
      pageCount_ = 1;

      // Page index: each page's own first and last time. Times that go
      // backwards mark the log as corrupted (reported once); it stays usable.
      ok = true;
      if (entries_ > 0) {
        const uint64_t pages = std::min<uint64_t>((uint64_t{entries_} + kLogPageEntries - 1) / kLogPageEntries, maxPages);
        pageCount_ = static_cast<uint16_t>(std::min<uint64_t>(pages, UINT16_MAX));
        uint64_t prevLast = 0;
        for (uint32_t i = 0; i < pageCount_ && ok; ++i) {
          const uint64_t firstIndex = uint64_t{i} * kLogPageEntries;
          const uint64_t lastIndex = std::min<uint64_t>(firstIndex + kLogPageEntries - 1, entries_ - 1u);
          uint8_t a[kLogEntrySize], b[kLogEntrySize];
          if (!ReadAt(fd_, a, kLogEntrySize, FileEntryLocked(firstIndex) * kLogEntrySize) ||
              !ReadAt(fd_, b, kLogEntrySize, FileEntryLocked(lastIndex) * kLogEntrySize)) {
            boxes.push_back(ErrorBox(std::string("Read error (Logfile):\n") + LogReadErrorText(errno)));
            ok = false;
            break;
          }
          pages_[i] = {ReadLogEntry(a).Time, ReadLogEntry(b).Time};
          if ((pages_[i].FirstTime < prevLast || pages_[i].LastTime < pages_[i].FirstTime) && !corruptionReported_) {
            corruptionReported_ = true;
            boxes.push_back(ErrorBox("Log file is corrupted"));
          }
          prevLast = pages_[i].LastTime;
        }
      }
      if (ok) {
        open_ = true;
        if (count) *count = entries_;
        if (!damageText.empty())
          boxes.push_back({std::move(damageText), ResString(ids::kWarning), BoxIcon::Warning, kNoOwner});
      } else {
        CloseLocked();
        pageCount_ = 0;
      }
    }
  }
  for (auto& box : boxes) Host().ShowMessage(std::move(box));
  return ok;
}

uint64_t CLog::FileEntryLocked(uint64_t index) const {
  if (runs_.empty()) return index;
  const auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                                   [](uint64_t i, const LogEntryRun& run) { return i < run.index; });
  const LogEntryRun& run = *(it - 1);  // the first run starts at index 0
  return run.first + (index - run.index);
}

bool CLog::FlushLocked(uint32_t uncounted) {
  heldSince_.store(0, std::memory_order_relaxed);
  if (held_.empty()) return true;
  const uint32_t n = static_cast<uint32_t>(held_.size() / kLogEntrySize);
  std::size_t written = 0;
  const bool ok = fd_ >= 0 && WriteAt(fd_, held_.data(), held_.size(), uint64_t{fileEntries_} * kLogEntrySize, &written);
  held_.clear();
  // The whole entries that reached the file stay, as they would have one by one.
  const uint32_t kept = static_cast<uint32_t>(written / kLogEntrySize);
  fileEntries_ += kept;
  if (ok) return true;
  // The rest is lost: the store and the count go back to the file.
  entries_ = fileEntries_;
  const uint32_t lost = n - kept;
  const uint32_t counted = lost - std::min(lost, uncounted);
  g_LogItemCount.fetch_sub(std::min(counted, g_LogItemCount.load()));
  CloseLocked();
  return false;
}

void CLog::PostWriteError() { PostToMainDlg(WM_ERROR_BOX, ids::kWriteErrorLogfile); }

void CLog::HoldWrites(bool hold) {
  bool failed = false;
  {
    std::lock_guard lock(m_);
    hold_ = hold;
    if (!hold) failed = !FlushLocked();
  }
  if (failed) PostWriteError();
}

void CLog::FlushIfDue() {
  // Once a block: no lock until the first held entry is due.
  const uint64_t since = heldSince_.load(std::memory_order_relaxed);
  if (since == 0 || MonotonicCoarseMs() + 1 - since < kLogHoldMs) return;
  bool failed = false;
  {
    std::lock_guard lock(m_);
    if (held_.empty()) return;
    failed = !FlushLocked();
  }
  if (failed) PostWriteError();
}

void CLog::CloseLocked() {
  // Held entries go to the file first; a failure there closes the log again
  // (through here, with nothing held) and is reported as a write error.
  if (!held_.empty() && !FlushLocked()) {
    PostWriteError();
    return;
  }
  if (fd_ >= 0) {
    ::fsync(fd_);
    ::close(fd_);
  }
  fd_ = -1;
  open_ = false;
}

void CLog::Close() {
  std::lock_guard lock(m_);
  CloseLocked();
}

bool CLog::Write(S_LOG_ENTRY& entry, const LogFilter& filter) {
  if (!filter.active) return false;
  const int bit = LogTypeBit(entry.Type);
  if (bit < 0) return false;
  const uint8_t cls = g_LogClassOfType[static_cast<std::size_t>(bit)];
  if (cls != LOGCLASS_STARTSTOP && !(filter.classes & (1u << (cls - 1)))) return false;

  bool failed = false;
  {
    std::lock_guard lock(m_);
    if (!open_ || writeDisabled_) return false;
    const uint32_t index = entries_;
    const uint64_t page = index / kLogPageEntries + 1;
    if (page <= pages_.size()) {  // the page records never grow past their array
      if (page != pageCount_ || index == 0) {  // a new page, or the first entry of the log
        pageCount_ = static_cast<uint16_t>(page);
        pages_[page - 1] = {entry.Time, entry.Time};
      } else {
        pages_[page - 1].LastTime = entry.Time;
      }
    }
    const uint64_t maxEntries = uint64_t{pages_.size()} * kLogPageEntries;
    if (uint64_t{index} + 2 >= maxEntries) {
      entry.Type = LOG_TOO_BIG;
      writeDisabled_ = true;
    }
    uint8_t bytes[kLogEntrySize];
    WriteLogEntry(entry, bytes);
    if (hold_ && held_.empty()) {
      // The hold's buffer is had once; without it entries go to the file
      // one by one, as when writes are not held.
      try {
        held_.reserve(std::size_t{kLogHeldEntries} * kLogEntrySize);
        heldSince_.store(MonotonicCoarseMs() + 1, std::memory_order_relaxed);
      } catch (const std::bad_alloc&) {
      }
    }
    if (hold_ && held_.capacity() >= std::size_t{kLogHeldEntries} * kLogEntrySize) {
      held_.insert(held_.end(), bytes, bytes + kLogEntrySize);
      ++entries_;
      // A full hold goes to the file now; this entry is in the store either way.
      if (held_.size() >= std::size_t{kLogHeldEntries} * kLogEntrySize && !FlushLocked(1)) failed = true;
    } else if (WriteAt(fd_, bytes, kLogEntrySize, uint64_t{index} * kLogEntrySize)) {
      // Not held: nothing is (HoldWrites(false) wrote what was).
      ++entries_;
      ++fileEntries_;
    } else {
      CloseLocked();
      failed = true;
    }
  }
  if (failed) {
    PostWriteError();
    return false;
  }
  return true;
}

bool CLog::ReadEntry(S_LOG_ENTRY& out, uint32_t index, uint64_t minTime) {
  std::optional<MessageBoxRequest> box;
  bool ok = false;
  {
    std::lock_guard lock(m_);
    if (!open_ || index >= entries_) return false;
    uint8_t bytes[kLogEntrySize];
    bool read = true;
    if (index >= fileEntries_) {
      // Held, not yet in the file.
      std::memcpy(bytes, held_.data() + std::size_t{index - fileEntries_} * kLogEntrySize, kLogEntrySize);
    } else if (!ReadAt(fd_, bytes, kLogEntrySize, FileEntryLocked(index) * kLogEntrySize)) {
      box = ErrorBox(std::string("Read error (Logfile):\n") + LogReadErrorText(errno));
      read = false;
    }
    if (read) {
      out = ReadLogEntry(bytes);
      ok = true;
      if (out.Time < minTime && !corruptionReported_) {
        corruptionReported_ = true;
        box = ErrorBox("Log file is corrupted");
      }
    }
  }
  if (box) Host().ShowMessage(std::move(*box));
  return ok;
}

bool CLog::IsOpen() const {
  std::lock_guard lock(m_);
  return open_;
}

uint32_t CLog::EntryCount() const {
  std::lock_guard lock(m_);
  return entries_;
}

std::string CLog::Path() const {
  std::lock_guard lock(m_);
  return path_;
}

std::vector<S_LOG_PAGE> CLog::Pages() const {
  std::lock_guard lock(m_);
  return {pages_.begin(), pages_.begin() + std::min<std::size_t>(pageCount_, pages_.size())};
}

uint16_t CLog::PageCount() const {
  std::lock_guard lock(m_);
  return pageCount_;
}

void CLog::ResetPages(uint64_t time) {
  std::lock_guard lock(m_);
  if (pages_.empty()) pages_.assign(std::max<uint32_t>(g_LogMaxPages.load(), 1), S_LOG_PAGE{});
  std::fill(pages_.begin(), pages_.end(), S_LOG_PAGE{});
  pages_[0] = {time, time};
  pageCount_ = 1;
}

bool WriteLogEntry(S_LOG_ENTRY entry, const LogFilter& filter) {
  if (!g_Log.Write(entry, filter)) return false;
  g_LogItemCount.fetch_add(1);
  return true;
}

bool WriteLogEntry(S_LOG_ENTRY entry) { return WriteLogEntry(entry, LogFilterOf(g_Parameters)); }

}  // namespace vx
