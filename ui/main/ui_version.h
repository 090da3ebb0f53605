// The program's version as the windows show it.
#pragma once

namespace vx::ui {

const char* ProgramVersionText();

}  // namespace vx::ui
