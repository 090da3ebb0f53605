/*
 * Claims a device name through an flock on a file in the private folder: the folder is checked
 * first, then the file is opened and locked, and the returned object keeps the descriptor.
 */
#include "emulator/device_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

#include "platform/private_folder.h"

namespace vx::emu {

std::string PrivateRuntimeFolder(std::string* error) {
  std::string refusal = PrivateFolderRefusal();
  if (refusal.empty()) return PrivateSocketFolder();
  if (error) *error = std::move(refusal);
  return {};
}

std::unique_ptr<DeviceLock> DeviceLock::Acquire(std::string_view name, bool* busy, std::string* error) {
  if (busy) *busy = false;
  const std::string folder = PrivateRuntimeFolder(error);
  // A slash would let name lead out of the folder.
  if (folder.empty() || name.empty() || name.find('/') != std::string_view::npos) return nullptr;
  const std::string path = folder + "/" + std::string(name) + ".lock";
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    if (error) *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  // The file stays behind after release, so only the flock, not the file's existence, marks a
  // device as taken.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means another open of the file holds the lock, even one in this process; *error
    // then stays untouched.
    if (busy) *busy = errno == EWOULDBLOCK;
    if (error && errno != EWOULDBLOCK) *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<DeviceLock>(new DeviceLock(std::move(fd)));
}

}  // namespace vx::emu
