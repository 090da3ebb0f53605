// The program's built-in resources (icons, help pages). They live in a
// static library, so they are registered by a call, not by their presence.
#pragma once

namespace vx::ui {

// Registers the icons and help pages once; any later call does nothing.
void InitResources();

}  // namespace vx::ui
