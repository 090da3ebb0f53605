// The name of the system this program runs on.
#include "main/system_name.h"

// The platform's system query where the platform has it, uname otherwise.
#if __has_include("platform/system_info.h")
#include "platform/system_info.h"

namespace vx::ui {

std::string ThisSystemName() { return vx::SystemNameText(); }

}  // namespace vx::ui

#else
#include <sys/utsname.h>

namespace vx::ui {

std::string ThisSystemName() {
  utsname u{};
  if (uname(&u) != 0) return "?";
  std::string name = u.sysname;
  if (u.release[0] != '\0') name += std::string(" ") + u.release;
  if (u.machine[0] != '\0') name += std::string(" (") + u.machine + ")";
  return name;
}

}  // namespace vx::ui
#endif
