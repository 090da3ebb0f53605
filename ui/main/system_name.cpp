// The name of the system this program runs on.
#include "main/system_name.h"

#include "platform/system_info.h"

namespace vx::ui {

std::string ThisSystemName() { return vx::SystemNameText(); }

}  // namespace vx::ui
