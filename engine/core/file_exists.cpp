/*
 * Tests a name by opening it, so an unreadable file counts as absent.
 */
#include "core/file_exists.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  // A folder opens with O_RDONLY too, hence this check.
  const bool isFile = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return isFile;
}

}  // namespace vx
