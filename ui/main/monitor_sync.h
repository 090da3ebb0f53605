// The synchronisation between the protocol monitor and the log window, both
// ways, wired here because the main dialog owns both windows (neither window
// knows the other): the monitor's "Synchronize to Log" shows the element at
// the time of the log's selected entry; the log's command selects the entry
// at the time of the monitor's selected element.
//
// GUI thread only.
#pragma once

#include "monitors/log/log_list_wnd.h"

namespace vx::ui {

class CAPEListWnd;

// The log window / protocol monitor open in the main dialog, or null.
CLogListWnd* OpenLogWindow();
CAPEListWnd* OpenProtocolMonitor();

// Acts only while the ring holds elements. Walks the ring from the oldest
// element: the first element at the entry's time, else the last element
// before the first later one; the monitor then selects and shows it.
LogSyncResult SyncProtocolMonitorToLog(CAPEListWnd& ape, CLogListWnd* log);

// The log selects the entry at the time of the monitor's selected element
// (SelectFirst, and the user told so, without a monitor or a selection).
LogSyncResult SyncLogToProtocolMonitor(CLogListWnd& log, CAPEListWnd* ape);

// The windows' synchronisation commands, with the main dialog's other
// window; the monitor's messages in the monitor's boxes.
void ConnectProtocolMonitorSync(CAPEListWnd* ape);
void ConnectLogSync(CLogListWnd* log);

// Every protocol monitor and log window the main dialog opens is wired so.
void RegisterMonitorSync();

}  // namespace vx::ui
