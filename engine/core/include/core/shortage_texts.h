// How the engine words what it could not have: memory ("Not enough memory",
// then what could not be had or done) and threads (under a limit on threads
// "A thread could not be started", then what). The program goes on after
// each of them.
//
// Threads: any.
#pragma once

#include <string>
#include <string_view>

#include "platform/thread_start.h"

namespace vx {

// "Not enough memory" and, on its own line, what (nothing when empty).
std::string NoMemoryText(std::string_view what);

// A thread that could not be started for what: NoMemoryText under a lack of
// address space, "A thread could not be started (limit on threads)" and what
// under a limit on threads.
std::string NoThreadText(std::string_view what, ThreadShortage why);

// Shows NoMemoryText(what) as an error box. Never throws: it is called where
// memory ran out, and a box that cannot be had either is left out.
void ShowNoMemory(std::string_view what) noexcept;

}  // namespace vx
