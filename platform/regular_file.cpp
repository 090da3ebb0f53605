/*
 * Opens a path only if it leads to a regular file, and hands it over as a descriptor or as a stdio
 * stream. The stream form goes through the descriptor form, so both keep the same order: look at
 * the path, open, check the descriptor, empty, make blocking. A failing step returns early with
 * its error, and UniqueFd closes what was opened.
 */
#include "platform/regular_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

int OpenFlags(FileAccess access) {
  switch (access) {
    case FileAccess::Read: return O_RDONLY;
    case FileAccess::Write: return O_WRONLY | O_CREAT;
    case FileAccess::ReadWrite:
    case FileAccess::ReadWriteNew: return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

// OpenFlags has no O_TRUNC, since open would then empty the file before the descriptor is checked.
bool Empties(FileAccess access) { return access == FileAccess::Write || access == FileAccess::ReadWriteNew; }

const char* StreamMode(FileAccess access) {
  switch (access) {
    case FileAccess::Read: return "rb";
    case FileAccess::Write: return "wb";
    case FileAccess::ReadWrite: return "r+b";
    case FileAccess::ReadWriteNew: return "w+b";
  }
  return "rb";
}

}  // namespace

OpenedFile OpenRegularFile(const std::string& path, FileAccess access) {
  OpenedFile result;
  // A failed stat is no error yet: a missing file goes on to open, which creates it or sets errno.
  struct stat st{};
  // A special file is not even opened: opening a device can act on it.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    result.error = kNotRegularFile;
    return result;
  }
  // O_NONBLOCK: should the path have become a FIFO since, the open returns
  // at once (and the check below refuses it).
  UniqueFd fd(::open(path.c_str(), OpenFlags(access) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) {
    result.error = errno;
    return result;
  }
  if (::fstat(fd.get(), &st) != 0) {
    result.error = errno;
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = kNotRegularFile;
    return result;
  }
  if (Empties(access) && st.st_size != 0 && ::ftruncate(fd.get(), 0) != 0) {
    result.error = errno;
    return result;
  }
  // The flags are read first because F_SETFL replaces the whole set, and only O_NONBLOCK is to go.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    result.error = errno;
    return result;
  }
  result.fd = std::move(fd);
  return result;
}

std::FILE* OpenRegularStream(const std::string& path, FileAccess access, int* error) {
  OpenedFile opened = OpenRegularFile(path, access);
  if (!opened) {
    if (error) *error = opened.error;
    return nullptr;
  }
  // fdopen does not truncate, even for "wb"; the emptying is already done.
  std::FILE* file = ::fdopen(opened.fd.get(), StreamMode(access));
  if (!file) {
    if (error) *error = errno;
    return nullptr;
  }
  opened.fd.release();  // the stream owns it now
  if (error) *error = 0;
  return file;
}

std::string OpenErrorText(int error) {
  if (error == kNotRegularFile) return "Not a regular file";
  return std::strerror(error);
}

bool SyncFileData(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace vx
