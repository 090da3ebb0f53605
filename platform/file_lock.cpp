/*
 * Takes an exclusive flock without waiting and tells "held by another" apart from a real failure.
 * The lock lives on the descriptor, so the caller keeps it by keeping the returned UniqueFd.
 */
#include "platform/file_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>

namespace vx {

LockResult TryLockFile(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::Locked;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
  }
}

UniqueFd LockFileAt(const std::string& path, bool* busy, int* error) {
  if (busy) *busy = false;
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    if (error) *error = errno;
    return {};
  }
  switch (TryLockFile(fd.get())) {
    case LockResult::Locked: return fd;
    case LockResult::Busy:
      if (busy) *busy = true;
      if (error) *error = EWOULDBLOCK;
      return {};
    case LockResult::Failed: break;
  }
  // Read before fd goes out of scope, since closing it may change errno.
  if (error) *error = errno;
  return {};
}

}  // namespace vx
