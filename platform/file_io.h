// Whole-file reading and crash-safe writing. Which thread: any.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vx {

// Missing: no such file. Error: it cannot be opened or is not a plain file.
// ReadFailed: it was opened but reading it failed.
enum class ReadStatus { Ok, Missing, Error, ReadFailed };

struct FileBytes {
  ReadStatus status = ReadStatus::Error;
  std::vector<uint8_t> bytes;
};

// Reads at most maxBytes + 1 bytes, so a caller can tell a file that is too
// long without reading all of it.
FileBytes ReadFileBytes(const std::string& path, std::size_t maxBytes);

// Writes the bytes to a temporary file beside the target, flushes it and
// renames it over the target: a failure at any point keeps the old file.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace vx
