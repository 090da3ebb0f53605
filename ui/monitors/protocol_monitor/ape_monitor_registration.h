// The protocol monitor's entry in the main dialog's monitor registry.
// GUI thread, at start-up before the main dialog is made.
#pragma once

namespace vx::ui {

// The main dialog's "Protocol monitor" check box then opens a CAPEListWnd
// wired to the main dialog (connect/disconnect) and to the host's notices.
void RegisterProtocolMonitor();

}  // namespace vx::ui
