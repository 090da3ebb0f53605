// Synchronisation between the protocol monitor and the log window, the
// protocol monitor's side: "Synchronize to Log" shows the element at the
// time of the log's selected entry. (The log's side is
// CLogListWnd::OnSyncToProtocolMonitor.)
//
// GUI thread only.
#pragma once

#include "monitors/log/log_list_wnd.h"

namespace vx::ui {

class CAPEListWnd;

// The log window open in the main dialog, or null.
CLogListWnd* OpenLogWindow();

// Acts only while the ring holds elements. Walks the ring from the oldest
// element: the first element at the entry's time, else the last element
// before the first later one; the monitor then selects and shows it.
LogSyncResult SyncProtocolMonitorToLog(CAPEListWnd& ape, CLogListWnd* log);

// The protocol monitor's "Synchronize to Log" command: the synchronisation
// with the main dialog's log window, its messages in the monitor's boxes.
void ConnectProtocolMonitorSync(CAPEListWnd* ape);

}  // namespace vx::ui
