#include "files/log_check.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <unistd.h>

#include "files/log_entry.h"
#include "files/log_store.h"
#include "platform/byte_order.h"

namespace vx {

namespace {

// err receives 0 when the file ends before the bytes asked for.
bool ReadFully(int fd, uint8_t* out, std::size_t n, uint64_t pos, int& err) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, out + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      err = r == 0 ? 0 : errno;
      return false;
    }
    done += static_cast<std::size_t>(r);
  }
  return true;
}

std::string Text(const char* format, unsigned long long a, unsigned long long b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

LogContentCheck Refused(std::string reason) {
  LogContentCheck check;
  check.ok = false;
  check.reason = std::move(reason);
  return check;
}

// Entries read at a time after the head.
constexpr uint64_t kChunkEntries = 8192;

// Collects the runs of log entries as the entries go by, in file order.
class RunCollector {
 public:
  explicit RunCollector(std::vector<LogEntryRun>& runs) : runs_(runs) {}
  void Take(const uint8_t* bytes, uint64_t first, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
      const bool good = IsLogEntry(bytes + i * kLogEntrySize);
      if (good == inRun_) continue;
      if (good) {
        start_ = first + i;
      } else {
        Push(first + i);
      }
      inRun_ = good;
    }
  }
  // The run open at entry end, if any, is closed there.
  void Close(uint64_t end) {
    if (inRun_) Push(end);
    inRun_ = false;
  }
  bool InRun() const { return inRun_; }
  uint64_t Start() const { return start_; }

 private:
  void Push(uint64_t end) {
    runs_.push_back({start_, end - start_, entries_});
    entries_ += end - start_;
  }

  std::vector<LogEntryRun>& runs_;
  uint64_t entries_ = 0;  // in the runs so far
  bool inRun_ = false;
  uint64_t start_ = 0;
};

}  // namespace

bool IsLogEntryType(uint32_t type) { return std::has_single_bit(type) && (type & kLogDefinedTypes) != 0; }

bool IsLogEntry(const uint8_t* bytes) {
  if (!IsLogEntryType(read_u32le(bytes + 8))) return false;
  // Bytes 16-23: the third parameter, then the six reserved bytes.
  return (read_u64le(bytes + 16) >> 16) == 0;
}

std::string LogReadErrorText(int err) {
  return err == 0 ? std::string("The file changed while it was read.") : std::string(std::strerror(err));
}

LogContentCheck CheckLogContent(int fd, uint64_t size, uint32_t maxPages) {
  LogContentCheck check;
  check.whole = size / kLogEntrySize;
  if (check.whole == 0) return Refused("The file holds no log entries.");
  check.checked = std::min<uint64_t>(check.whole, uint64_t{std::max<uint32_t>(maxPages, 1)} * kLogPageEntries);
  try {
    std::vector<uint8_t> bytes;
    RunCollector collect(check.runs);
    // Reads entries [first, first + n) into bytes and takes them.
    auto take = [&](uint64_t first, uint64_t n) {
      bytes.resize(static_cast<std::size_t>(n) * kLogEntrySize);
      int err = 0;
      if (!ReadFully(fd, bytes.data(), bytes.size(), first * kLogEntrySize, err)) {
        check = Refused("Read error: " + LogReadErrorText(err));
        return false;
      }
      collect.Take(bytes.data(), first, n);
      return true;
    };

    // The head decides whether the file is a log at all.
    const uint64_t head = std::min<uint64_t>(check.checked, kLogCheckHead);
    if (!take(0, head)) return check;
    uint64_t good = 0, last = 0;  // log entries in the head; one past the last of them
    for (const LogEntryRun& run : check.runs) good += run.count;
    if (collect.InRun()) {
      good += head - collect.Start();
      last = head;
    } else if (!check.runs.empty()) {
      last = check.runs.back().end();
    }
    if (good == 0) {
      return Refused(head == check.whole ? Text("None of its %llu entries is a log entry.", head)
                                         : Text("None of its first %llu entries is a log entry.", head));
    }
    if (good <= last - good) {
      return Refused(Text("%llu of its first %llu entries are no log entries.", last - good, last));
    }

    // Every further entry.
    for (uint64_t first = head; first < check.checked; first += kChunkEntries)
      if (!take(first, std::min(kChunkEntries, check.checked - first))) return check;
    collect.Close(check.checked);

    // What lies between the runs (and before the first) is damage inside the
    // log; after the last run, damage that ends the file is its damaged end.
    check.entries = check.runs.back().index + check.runs.back().count;
    const uint64_t after = check.checked - check.runs.back().end();
    if (check.checked == check.whole) check.leftOut = after;
    check.damagedEntries = check.checked - check.entries - check.leftOut;
  } catch (const std::bad_alloc&) {
    return Refused("Not enough memory to check it.");
  }
  return check;
}

}  // namespace vx
