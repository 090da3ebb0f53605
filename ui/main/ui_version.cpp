// The windows' library: the program's version as the windows show it.
#include "main/ui_version.h"

namespace vx::ui {

const char* ProgramVersionText() { return "5.2"; }

}  // namespace vx::ui
