#include "platform/system_info.h"

#include <unistd.h>

#include <charconv>

#include <sys/statvfs.h>
#include <sys/utsname.h>

#include "platform/file_io.h"

namespace vx {

namespace {

// Far more than the file holds; MemAvailable is near its start.
constexpr std::size_t kMaxMeminfoSize = 64 * 1024;

}  // namespace

std::optional<DiskSpace> FolderDiskSpace(const std::string& folder) {
  struct statvfs s {};
  if (folder.empty() || ::statvfs(folder.c_str(), &s) != 0) return std::nullopt;
  const uint64_t unit = s.f_frsize != 0 ? s.f_frsize : s.f_bsize;
  return DiskSpace{static_cast<uint64_t>(s.f_bavail) * unit, static_cast<uint64_t>(s.f_blocks) * unit};
}

std::optional<uint64_t> MemAvailableFromMeminfo(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  std::size_t at = 0;
  while (at < meminfo.size()) {
    std::size_t end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    uint64_t kib = 0;
    const auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), kib);
    if (ec != std::errc() || rest == line.data() || kib > UINT64_MAX / 1024) return std::nullopt;
    return kib * 1024;
  }
  return std::nullopt;
}

std::optional<uint64_t> AvailableMemoryBytes() {
  const FileBytes meminfo = ReadFileBytes("/proc/meminfo", kMaxMeminfoSize);
  if (meminfo.status == ReadStatus::Ok) {
    const std::string_view text(reinterpret_cast<const char*>(meminfo.bytes.data()), meminfo.bytes.size());
    if (const auto bytes = MemAvailableFromMeminfo(text)) return bytes;
  }
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::nullopt;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

std::optional<SystemName> QuerySystemName() {
  struct utsname u {};
  if (::uname(&u) != 0) return std::nullopt;
  return SystemName{u.sysname, u.release, u.version, u.machine};
}

std::string SystemNameText() {
  const auto s = QuerySystemName();
  if (!s) return "?";
  return s->name + " " + s->release + " (" + s->machine + ")";
}

}  // namespace vx
