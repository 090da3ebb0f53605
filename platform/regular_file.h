// Opening files at paths that come from outside (settings, the user, the
// command line): only regular files are opened, and an open never waits. A
// FIFO, a device, a socket or a folder at such a path is refused instead of
// blocking the caller or being read as data. Which thread: any.
#pragma once

#include <cstdio>
#include <string>

#include "platform/unique_fd.h"

namespace vx {

enum class FileAccess {
  Read,         // read only; the file must exist
  Write,        // write only; created when missing, emptied when present
  ReadWrite,    // read and write; created when missing, content kept
  ReadWriteNew  // read and write; created when missing, emptied when present
};

// The errno value that stands for "not a regular file".
inline constexpr int kNotRegularFile = -1;

struct OpenedFile {
  UniqueFd fd;
  int error = 0;  // errno of the failed step, or kNotRegularFile
  explicit operator bool() const { return fd.valid(); }
};

// Opens path without following into anything but a regular file: the path is
// looked at first (a special file is never opened), then opened with
// O_NONBLOCK and O_NOCTTY and checked again on the descriptor. A file to be
// emptied is emptied only after that check. Created files get 0666 less the
// umask, as a stream open would. The descriptor is close-on-exec and
// blocking again when it is returned.
OpenedFile OpenRegularFile(const std::string& path, FileAccess access);

// The same as a stdio stream ("rb", "wb", "r+b" or "w+b"); nullptr and
// *error (when given) on failure.
std::FILE* OpenRegularStream(const std::string& path, FileAccess access, int* error = nullptr);

// The text of an open error: the system's, or "Not a regular file".
std::string OpenErrorText(int error);

// Waits until the data written to the file (and the size it needs to read
// it back) is on the disk: fdatasync. Flush a stream before. False when the
// disk reports an error.
bool SyncFileData(int fd);

}  // namespace vx
