#include "files/log_check.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "files/log_entry.h"
#include "files/log_store.h"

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

std::string BadEntry(uint64_t index, uint32_t type) {
  char text[96];
  std::snprintf(text, sizeof text, "Entry %llu has no log entry type (0x%08X).",
                static_cast<unsigned long long>(index), type);
  return text;
}

uint32_t TypeAt(const std::vector<uint8_t>& bytes, uint64_t i) { return ReadLogEntry(bytes.data() + i * kLogEntrySize).Type; }

// Entries read at a time while looking for the end of the damage.
constexpr uint64_t kTailChunk = 4096;

}  // namespace

bool IsLogEntryType(uint32_t type) { return std::has_single_bit(type) && (type & kLogDefinedTypes) != 0; }

std::string LogReadErrorText(int err) {
  return err == 0 ? std::string("The file changed while it was read.") : std::string(std::strerror(err));
}

LogContentCheck CheckLogContent(int fd, uint64_t size, uint32_t maxPages) {
  // Bytes short of a whole entry at the end are what an interrupted write
  // leaves; they are not part of the log (the next entry overwrites them).
  const uint64_t entries = size / kLogEntrySize;
  if (entries == 0) return {false, "The file holds no log entries."};
  std::vector<uint8_t> bytes;
  auto read = [&](uint64_t first, uint64_t n, LogContentCheck& failed) {
    bytes.resize(static_cast<std::size_t>(n) * kLogEntrySize);
    int err = 0;
    if (ReadFully(fd, bytes.data(), bytes.size(), first * kLogEntrySize, err)) return true;
    failed = {false, "Read error: " + LogReadErrorText(err)};
    return false;
  };
  LogContentCheck failed;

  // The damaged end: the entries without a log entry's type that end the file.
  uint64_t good = entries;
  for (bool found = false; good > 0 && !found;) {
    const uint64_t n = std::min(good, kTailChunk);
    if (!read(good - n, n, failed)) return failed;
    uint64_t i = n;
    while (i > 0 && !IsLogEntryType(TypeAt(bytes, i - 1))) --i;
    found = i > 0;
    good = good - n + i;
  }

  // The head of a log is whole: one bad entry there and the file is no log.
  const uint64_t head = std::min<uint64_t>(std::max<uint64_t>(good, 1), kLogCheckHead);
  if (!read(0, head, failed)) return failed;
  for (uint64_t i = 0; i < head; ++i)
    if (const uint32_t type = TypeAt(bytes, i); !IsLogEntryType(type)) return {false, BadEntry(i, type)};

  // Samples further on: a bad one ends the log there.
  const uint64_t pages = std::min<uint64_t>((good + kLogPageEntries - 1) / kLogPageEntries, maxPages);
  for (uint64_t p = 0; p < pages; ++p) {
    for (const uint64_t index : {p * kLogPageEntries, std::min((p + 1) * kLogPageEntries, good) - 1}) {
      if (index < head || index >= good) continue;
      if (!read(index, 1, failed)) return failed;
      if (!IsLogEntryType(TypeAt(bytes, 0))) good = index;
    }
  }
  return {true, {}, good, entries - good};
}

}  // namespace vx
