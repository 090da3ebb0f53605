// The name of the system this program runs on, as the about box shows it.
#pragma once

#include <string>

namespace vx::ui {

// "Linux 6.1.0-18-amd64 (x86_64)": the kernel's name, release and machine;
// "?" when the system does not tell.
std::string ThisSystemName();

}  // namespace vx::ui
