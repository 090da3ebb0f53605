/*
 * Reports disk space, available memory and the system's name from statvfs, /proc, resource limits
 * and uname. AvailableMemoryBytes joins two figures: what the machine has left, and what this
 * process may still take under its own limits. The parsing and limit arithmetic work on text and
 * numbers passed in, apart from the functions that read /proc. An empty optional means that a
 * figure is unknown or that no limit applies.
 */
#include "platform/system_info.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>

#include <sys/resource.h>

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
  // Block counts are in units of f_frsize; f_bsize stands in when that is 0. 1000 available blocks
  // of 4096 bytes give 4,096,000 bytes.
  const uint64_t unit = s.f_frsize != 0 ? s.f_frsize : s.f_bsize;
  return DiskSpace{static_cast<uint64_t>(s.f_bavail) * unit, static_cast<uint64_t>(s.f_blocks) * unit};
}

std::optional<uint64_t> KibFieldBytes(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // The colon must follow the key directly, so a longer field name that merely starts with key
    // does not match.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
    line.remove_prefix(key.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    uint64_t kib = 0;
    const auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), kib);
    // The first matching line decides: a missing number, or one whose product with 1024 would
    // overflow, ends the search. "MemAvailable: 2048 kB" gives 2,097,152; the unit text is not
    // looked at.
    if (ec != std::errc() || rest == line.data() || kib > UINT64_MAX / 1024) return std::nullopt;
    return kib * 1024;
  }
  return std::nullopt;
}

std::optional<uint64_t> MemAvailableFromMeminfo(std::string_view meminfo) {
  return KibFieldBytes(meminfo, "MemAvailable");
}

std::optional<uint64_t> HeadroomUnderLimits(std::string_view status, std::optional<uint64_t> addressLimit,
                                            std::optional<uint64_t> dataLimit) {
  std::optional<uint64_t> room;
  const auto under = [&](std::optional<uint64_t> limit, std::string_view key) {
    if (!limit) return;
    // A limit whose use cannot be read leaves no room known: none.
    const uint64_t used = KibFieldBytes(status, key).value_or(*limit);
    const uint64_t left = *limit > used ? *limit - used : 0;
    room = std::min(room.value_or(left), left);
  };
  // The tighter limit wins: 1000 KiB with VmSize 600 leaves 400, 500 KiB with VmData 450 leaves
  // 50, so room is 50 KiB. With neither limit set, room stays empty.
  under(addressLimit, "VmSize");
  under(dataLimit, "VmData");
  return room;
}

std::optional<uint64_t> ProcessMemoryHeadroomBytes() {
  const auto limitOf = [](int resource) -> std::optional<uint64_t> {
    struct rlimit r {};
    if (::getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<uint64_t>(r.rlim_cur);
  };
  const std::optional<uint64_t> address = limitOf(RLIMIT_AS), data = limitOf(RLIMIT_DATA);
  if (!address && !data) return std::nullopt;
  const FileBytes status = ReadFileBytes("/proc/self/status", kMaxMeminfoSize);
  // An unreadable status becomes empty text, so each limit that is set then counts as used up and
  // the headroom is 0.
  const std::string_view text = status.status == ReadStatus::Ok
                                    ? std::string_view(reinterpret_cast<const char*>(status.bytes.data()), status.bytes.size())
                                    : std::string_view();
  return HeadroomUnderLimits(text, address, data);
}

namespace {

std::optional<uint64_t> MachineAvailableBytes() {
  const FileBytes meminfo = ReadFileBytes("/proc/meminfo", kMaxMeminfoSize);
  if (meminfo.status == ReadStatus::Ok) {
    const std::string_view text(reinterpret_cast<const char*>(meminfo.bytes.data()), meminfo.bytes.size());
    if (const auto bytes = MemAvailableFromMeminfo(text)) return bytes;
  }
  // Reached when /proc/meminfo cannot be read or has no usable MemAvailable field.
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::nullopt;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

}  // namespace

std::optional<uint64_t> AvailableMemoryBytes() {
  const std::optional<uint64_t> machine = MachineAvailableBytes(), own = ProcessMemoryHeadroomBytes();
  // Both bounds hold at once, so the smaller counts; if one is unknown, the other stands alone.
  if (machine && own) return std::min(*machine, *own);
  return machine ? machine : own;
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
