// Exclusive locks that say which process owns a file: flock, not waiting.
// A lock belongs to the open file description, so it is held until the
// descriptor (and every copy of it) is closed, and a second open of the same
// file conflicts even inside one process. Which thread: any.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace vx {

enum class LockResult { Locked, Busy, Failed };

// Takes the exclusive lock on an open file.
LockResult TryLockFile(int fd);

// Opens (creating with mode 0600, never through a link) and locks the file
// at path. Invalid when it is locked elsewhere (*busy true) or cannot be
// opened or locked (*busy false, errno-style code in *error).
UniqueFd LockFileAt(const std::string& path, bool* busy, int* error = nullptr);

}  // namespace vx
