/*
 * Matches the protocol monitor and the log window by time. A command signal from one window looks
 * up the other through the main dialog at that moment, since either may have been opened or closed
 * meanwhile. Towards the monitor, the ring is searched for the log entry's time; towards the log,
 * the selected element's time is read from the ring and handed over. RegisterMonitorSync has to
 * run before the windows open, because the registry applies a set-up only while opening one.
 */
#include "main/monitor_sync.h"

#include <QGuiApplication>
#include <QMessageBox>

#include "common/offscreen.h"
#include "common/res_text.h"
#include "core/string_ids.h"
#include "main/main_dialog.h"
#include "main/monitor_registry.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_view.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "monitors/protocol_monitor/ape_monitor_state.h"
#include "monitors/protocol_monitor/ape_string_ids.h"

namespace vx::ui {

// A closed window gives null from the registry, and qobject_cast passes null on, so only the
// dialog itself needs a check.
CLogListWnd* OpenLogWindow() {
  ui::CQarnDlg* dlg = ui::MainDialog();
  return dlg ? qobject_cast<CLogListWnd*>(dlg->Monitors().Window(ui::MonitorKind::Log)) : nullptr;
}

CAPEListWnd* OpenProtocolMonitor() {
  ui::CQarnDlg* dlg = ui::MainDialog();
  return dlg ? qobject_cast<CAPEListWnd*>(dlg->Monitors().Window(ui::MonitorKind::ProtocolMonitor)) : nullptr;
}

LogSyncResult SyncProtocolMonitorToLog(CAPEListWnd& ape, CLogListWnd* log) {
  ApeRing* ring = ape.Model()->Ring();
  if (!ring || ring->Count() == 0) return LogSyncResult::Nothing;
  const std::optional<uint64_t> time = log ? log->GetSelectedEntryTime() : std::nullopt;
  // A time of zero counts as no selection.
  if (!time || *time == 0) return LogSyncResult::SelectFirst;
  const uint32_t cap = ring->Capacity();
  const uint32_t oldest = ring->OldestIndex();
  const uint32_t count = ring->Count();
  int64_t earlier = -1;  // position of the last element before the time
  int64_t found = -1;
  // The walk relies on times rising from the oldest element on, as it stops at the first later
  // one. For elements at 480, 490 and 510 and an entry at 500, it stops at 510 and takes position
  // 1, the element at 490. If the first readable element is already later, or every element is
  // earlier, found stays -1 and the answer is NotPossible.
  for (uint32_t pos = 0; pos < count; ++pos) {
    ApeSlotCopy c;
    // An unreadable slot is passed over and never becomes the earlier candidate.
    if (!ring->ReadSlot(RingAdd(oldest, pos, cap), c)) continue;
    const uint64_t t = c.element.Time();
    if (t == *time) {
      found = pos;
      break;
    }
    if (t > *time) {
      found = earlier;
      break;
    }
    earlier = pos;
  }
  if (found < 0) return LogSyncResult::NotPossible;
  const auto pos = static_cast<uint32_t>(found);
  // Positions count from the oldest element and are turned back into slot indexes here. The second
  // index lies ten positions earlier for context: position 25 gives 15, while position 4 gives 0,
  // the oldest, instead of wrapping below zero.
  ape.SelectAndShow(RingAdd(oldest, pos, cap), RingAdd(oldest, pos >= 10 ? pos - 10 : 0, cap));
  return LogSyncResult::Done;
}

LogSyncResult SyncLogToProtocolMonitor(CLogListWnd& log, CAPEListWnd* ape) {
  std::optional<ApeListRow> row = ape ? ape->View()->GetSelectedElement() : std::nullopt;
  ApeRing* ring = ape ? ape->Model()->Ring() : nullptr;
  ApeSlotCopy c;
  std::optional<uint64_t> time;
  // The serial is checked along with the index, so the time is taken only from the element the row
  // stood for. Without one the log still gets the call, with no time, and decides the answer.
  if (row && ring && ring->ReadSlotIf(row->index, row->serial, c)) time = c.element.Time();
  return log.SyncToSelectedElement(time);
}

void ConnectProtocolMonitorSync(CAPEListWnd* ape) {
  // With the monitor as context object, the connection ends when the window is destroyed.
  QObject::connect(ape, &CAPEListWnd::syncToLogRequested, ape, [ape] {
    uint32_t textId = 0, captionId = 0;
    switch (SyncProtocolMonitorToLog(*ape, OpenLogWindow())) {
      case LogSyncResult::SelectFirst:
        textId = ape_ids::kSelectLogEntry;
        captionId = vx::ids::kInformation;
        break;
      case LogSyncResult::NotPossible:
        textId = ape_ids::kSyncNotPossible;
        captionId = vx::ids::kWarning;
        break;
      default:
        return;
    }
    const QString text = ui::ResText(textId);
    const QString caption = ui::ResText(captionId);
    // Emitted before the offscreen check, so listeners get the message even where no box is shown;
    // a modal box there would wait for an answer.
    emit ape->informed(text, caption);
    if (ui::Offscreen()) return;
    QMessageBox box(captionId == vx::ids::kWarning ? QMessageBox::Warning : QMessageBox::Information, caption, text,
                    QMessageBox::Ok, ape);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  });
}

void ConnectLogSync(CLogListWnd* log) {
  QObject::connect(log, &CLogListWnd::syncToProtocolMonitorRequested, log,
                   [log] { SyncLogToProtocolMonitor(*log, OpenProtocolMonitor()); });
}

void RegisterMonitorSync() {
  SetMonitorSetUp(MonitorKind::ProtocolMonitor, [](QWidget* window) {
    if (auto* ape = qobject_cast<CAPEListWnd*>(window)) ConnectProtocolMonitorSync(ape);
  });
  SetMonitorSetUp(MonitorKind::Log, [](QWidget* window) {
    if (auto* log = qobject_cast<CLogListWnd*>(window)) ConnectLogSync(log);
  });
}

}  // namespace vx::ui
