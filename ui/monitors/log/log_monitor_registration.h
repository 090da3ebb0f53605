// The log window's entry in the main dialog's monitor registry.
// GUI thread, at start-up before the main dialog is made.
#pragma once

namespace vx::ui {

// The main dialog's "Log" check box then opens a CLogListWnd wired to the
// main dialog (connect/disconnect) and to the host's log reset notice.
void RegisterLogWindow();

}  // namespace vx::ui
