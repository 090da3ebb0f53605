// Whole-file reading and crash-safe writing. Which thread: any.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vx {

// Missing: no such file. Error: it cannot be opened or is not a regular file
// (a FIFO or device is refused, never waited on). ReadFailed: it was opened
// but reading it failed.
enum class ReadStatus { Ok, Missing, Error, ReadFailed };

struct FileBytes {
  ReadStatus status = ReadStatus::Error;
  std::vector<uint8_t> bytes;
};

// Reads at most maxBytes + 1 bytes, so a caller can tell a file that is too
// long without reading all of it.
FileBytes ReadFileBytes(const std::string& path, std::size_t maxBytes);

// Writes the bytes to a temporary file beside the target (the target's name,
// ".tmp" and six letters or digits), syncs it, renames it over the target and
// syncs the folder: a failure at any point keeps the old file. A symbolic link
// stays: the file it points to is replaced. An existing target must be a
// regular file that may be written (a read-only file is refused, whoever
// runs the program); the new file keeps its mode and, where allowed, its
// owner. Temporary files of the target left by a writer that died are
// removed. False on failure, errno telling why.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace vx
