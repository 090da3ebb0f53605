// Questions about the machine: the disk space of a folder's file system
// (the connect's disk check), the memory still available to the process
// (sizing the element ring and the log store at start-up) and the system's
// name and version (the about box). Which thread: any.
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

// Memory this process can still have: what the machine has without
// swapping ("MemAvailable" of /proc/meminfo, else the free physical pages),
// within the process's own limits (ProcessMemoryHeadroomBytes); nothing
// when neither is known.
std::optional<uint64_t> AvailableMemoryBytes();
// The machine's part from the text of a /proc/meminfo file.
std::optional<uint64_t> MemAvailableFromMeminfo(std::string_view meminfo);
// What the process may still map under its limits: the address space
// (RLIMIT_AS against VmSize) and its private data (RLIMIT_DATA against
// VmData), the smaller; nothing when neither is limited.
std::optional<uint64_t> ProcessMemoryHeadroomBytes();
// The same from the text of a /proc/self/status file and the limits
// (nothing: unlimited). A limit whose use the text lacks leaves no room.
std::optional<uint64_t> HeadroomUnderLimits(std::string_view status, std::optional<uint64_t> addressLimit,
                                            std::optional<uint64_t> dataLimit);
// The bytes of a "Key:  N kB" line of a /proc text; nothing without one.
std::optional<uint64_t> KibFieldBytes(std::string_view text, std::string_view key);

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
