#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

FileBytes ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  FileBytes result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Error;
    return result;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return result;
  }
  // Room for the file as it is now (one byte more shows a file that is too
  // long); a file that grows while it is read gets more room, up to the limit.
  const std::size_t limit = maxBytes + 1;
  const auto size = static_cast<std::size_t>(st.st_size);
  result.bytes.resize(std::min(limit, size + 1));
  std::size_t have = 0;
  while (have < limit) {
    if (have == result.bytes.size()) result.bytes.resize(std::min(limit, 2 * have + 4096));
    const ssize_t n = ::read(fd, result.bytes.data() + have, limit - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      result.bytes.clear();
      result.status = ReadStatus::ReadFailed;
      return result;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  result.bytes.resize(have);
  result.status = ReadStatus::Ok;
  return result;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  std::string tmp = path + ".tmpXXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (ok) ok = ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace vx
