#include "emulator/device_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::emu {

std::string PrivateRuntimeFolder(std::string* error) {
  std::string folder;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') folder = std::string(xdg) + "/velmorantix";
  else folder = "/tmp/velmorantix-" + std::to_string(::getuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = folder + ": " + std::strerror(errno);
    return {};
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0) {
    if (error) *error = folder + ": not a private folder of this user";
    return {};
  }
  return folder;
}

DeviceLock::~DeviceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

std::unique_ptr<DeviceLock> DeviceLock::Acquire(std::string_view name, bool* busy) {
  if (busy) *busy = false;
  const std::string folder = PrivateRuntimeFolder();
  if (folder.empty() || name.empty() || name.find('/') != std::string_view::npos) return nullptr;
  const std::string path = folder + "/" + std::string(name) + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (busy) *busy = errno == EWOULDBLOCK;
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<DeviceLock>(new DeviceLock(fd));
}

}  // namespace vx::emu
