// The check of a log loaded for viewing: any bytes are refused with a reason
// or taken up to a damaged end, and what is taken starts with log entries
// and ends with one, the first entry left out being no log entry.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "files/log_check.h"
#include "files/log_entry.h"
#include "fuzz_check.h"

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
    auto typeAt = [&](uint64_t i) { return vx::ReadLogEntry(data + i * kLogEntrySize).Type; };
    const vx::LogContentCheck check = vx::CheckLogContent(fd, size, 3);
    if (!check.ok) {
      VX_FUZZ_CHECK(!check.reason.empty());
    } else {
      VX_FUZZ_CHECK(check.entries >= 1);
      VX_FUZZ_CHECK(check.entries + check.leftOut == whole);
      VX_FUZZ_CHECK(vx::IsLogEntryType(typeAt(0)));
      VX_FUZZ_CHECK(vx::IsLogEntryType(typeAt(check.entries - 1)));
      if (check.leftOut > 0) VX_FUZZ_CHECK(!vx::IsLogEntryType(typeAt(check.entries)));
    }
  }
  ::close(fd);
  return 0;
}
