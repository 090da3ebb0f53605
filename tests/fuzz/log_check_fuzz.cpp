// The check of a log loaded for viewing: any bytes are refused with a reason
// or taken as runs of log entries. What is taken is exactly the log entries
// of the entries looked at, each run whole; what lies between the runs is
// the damage inside, what follows the last one the damaged end; a refusal
// comes from the head, where the damaged entries before the last log entry
// are not fewer than the log entries.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "files/log_check.h"
#include "files/log_entry.h"
#include "fuzz_check.h"

namespace {

// A log entry, read byte by byte: one of the defined type bits, nothing in
// the reserved bytes.
bool Good(const unsigned char* e) {
  const uint32_t type = uint32_t{e[8]} | uint32_t{e[9]} << 8 | uint32_t{e[10]} << 16 | uint32_t{e[11]} << 24;
  int bits = 0;
  for (int b = 0; b < 32; ++b) bits += (type >> b) & 1;
  if (bits != 1 || (type & 0x7800'0000u) != 0) return false;
  for (int i = 18; i < 24; ++i)
    if (e[i] != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const int fd = memfd_create("log", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done == size) {
    const uint64_t whole = size / kLogEntrySize;
    constexpr uint32_t kPages = 3;
    const uint64_t checked = std::min<uint64_t>(whole, kPages * 10'000);
    auto good = [&](uint64_t i) { return Good(data + i * kLogEntrySize); };
    const vx::LogContentCheck check = vx::CheckLogContent(fd, size, kPages);
    if (!check.ok) {
      VX_FUZZ_CHECK(!check.reason.empty());
      // Refused by its head: no log entry there, or no more of them than
      // damaged entries before the last.
      const uint64_t head = std::min<uint64_t>(checked, vx::kLogCheckHead);
      uint64_t n = 0, last = 0;
      for (uint64_t i = 0; i < head; ++i)
        if (good(i)) ++n, last = i + 1;
      VX_FUZZ_CHECK(n <= last - n);
    } else {
      VX_FUZZ_CHECK(check.whole == whole && check.checked == checked);
      VX_FUZZ_CHECK(!check.runs.empty() && check.entries >= 1);
      // Runs in order, whole (never touching), of log entries only, each
      // numbered on from the one before; every entry between them damaged.
      uint64_t next = 0, entries = 0, between = 0;
      for (const vx::LogEntryRun& run : check.runs) {
        VX_FUZZ_CHECK(run.count > 0 && run.first >= next && (next == 0 || run.first > next));
        VX_FUZZ_CHECK(run.index == entries);
        for (uint64_t i = next; i < run.first; ++i) VX_FUZZ_CHECK(!good(i));
        for (uint64_t i = run.first; i < run.end(); ++i) VX_FUZZ_CHECK(good(i));
        between += run.first - next;
        entries += run.count;
        next = run.end();
      }
      VX_FUZZ_CHECK(next <= checked);
      for (uint64_t i = next; i < checked; ++i) VX_FUZZ_CHECK(!good(i));
      VX_FUZZ_CHECK(check.entries == entries);
      // The damage after the last run is the damaged end when it ends the file.
      const uint64_t after = checked - next;
      VX_FUZZ_CHECK(check.leftOut == (checked == whole ? after : 0));
      VX_FUZZ_CHECK(check.damagedEntries == between + (checked == whole ? 0 : after));
      VX_FUZZ_CHECK(check.entries + check.leftOut + check.damagedEntries == checked);
    }
  }
  ::close(fd);
  return 0;
}
