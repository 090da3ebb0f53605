// What the main dialog's monitor check boxes check before a window opens or
// closes: the fingerprint's ITT question (online) or note (simulation) before
// it opens; the refusals to close a recording protocol monitor or the
// fingerprint window while a fingerprint is being created. Decided from the
// engine's state, not from the windows.
//
// Thread: the GUI thread.
#pragma once

#include "main/monitor_registry.h"

class QWidget;

namespace vx::ui {

// True when the window of kind may open now. The fingerprint online with ITT
// capture off asks to switch both ITT captures on (No: false); in
// simulation it notes that the file must hold ITT events first.
bool MayOpenMonitor(MonitorKind kind, QWidget* owner);

// True when the window of kind may close now. A recording protocol monitor
// refuses silently; the fingerprint window refuses with its message while a
// fingerprint is being created.
bool MayCloseMonitor(MonitorKind kind, QWidget* owner);

}  // namespace vx::ui
