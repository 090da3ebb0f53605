// Whether the windows can work under the process's address-space limit: Qt
// draws with a pool of threads and buffers of its own, and a drawing that
// finds no memory ends the program or waits for a thread that never starts.
// Below the floor the program says so and does not start.
//
// Thread: the GUI thread, once the application object exists.
#pragma once

#include <optional>
#include <string>

namespace vx::ui {

// The address space the windows need beside what they have at start-up:
// the stacks of Qt's drawing pool and room for drawing. (The element ring
// leaves a run's own room beside it; below this floor the windows alone
// cannot work.)
unsigned long long WindowsMemoryFloorBytes();

// "Not enough memory" and what cannot be done when the address space left
// is under the floor; nothing when it suffices or no limit is set.
std::optional<std::string> WindowsMemoryShortage();

}  // namespace vx::ui
