// The name of the system this program runs on.
#include "main/system_name.h"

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
