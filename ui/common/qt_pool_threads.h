// The threads Qt draws and converts large images on: room for their stacks
// is kept beside the element ring and counted in the windows' memory floor.
//
// Thread: the GUI thread, once the application object exists.
#pragma once

#include <cstdint>

namespace vx::ui {

uint32_t QtPoolThreads();

}  // namespace vx::ui
