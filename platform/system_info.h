// Questions about the machine: the disk space of a folder's file system
// (the connect's disk check), the memory still available (sizing the
// element ring at start-up) and the system's name and version (the about
// box). Which thread: any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct DiskSpace {
  uint64_t freeBytes = 0;   // available to this user (without the space kept for root)
  uint64_t totalBytes = 0;  // size of the file system
};
// The space of the file system that holds the folder; nothing when it
// cannot be determined (no such folder, no access).
std::optional<DiskSpace> FolderDiskSpace(const std::string& folder);

// Memory that can still be had without swapping ("MemAvailable" of
// /proc/meminfo, else the free physical pages); nothing when unknown.
std::optional<uint64_t> AvailableMemoryBytes();
// The same from the text of a /proc/meminfo file.
std::optional<uint64_t> MemAvailableFromMeminfo(std::string_view meminfo);

struct SystemName {
  std::string name;     // "Linux"
  std::string release;  // kernel release, "6.1.0-18-amd64"
  std::string version;  // the kernel's build text
  std::string machine;  // "x86_64"
};
// The running system (uname); nothing when it cannot be read.
std::optional<SystemName> QuerySystemName();
// "Linux 6.1.0-18-amd64 (x86_64)", or "?" when the system cannot be read.
std::string SystemNameText();

}  // namespace vx
