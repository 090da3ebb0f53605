#include "platform/system_info.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace vx {

std::optional<DiskSpace> FolderDiskSpace(const std::string& folder) {
  struct statvfs s {};
  if (folder.empty() || ::statvfs(folder.c_str(), &s) != 0) return std::nullopt;
  const uint64_t unit = s.f_frsize != 0 ? s.f_frsize : s.f_bsize;
  return DiskSpace{static_cast<uint64_t>(s.f_bavail) * unit, static_cast<uint64_t>(s.f_blocks) * unit};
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
