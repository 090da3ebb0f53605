#include "monitors/ape_monitor_registration.h"

#include "main/main_dialog.h"
#include "main/monitor_registry.h"
#include "main/qt_host.h"
#include "monitors/ape_list_wnd.h"

namespace vx {

void RegisterProtocolMonitor() {
  ui::RegisterMonitorFactory(ui::MonitorKind::ProtocolMonitor, [](QWidget* mainDialog) -> QWidget* {
    auto* wnd = new CAPEListWnd(nullptr);
    if (auto* dlg = qobject_cast<ui::CQarnDlg*>(mainDialog)) {
      QObject::connect(wnd, &CAPEListWnd::connectDisconnectRequested, dlg, [dlg, wnd] {
        emit dlg->connectDisconnectRequested();
        wnd->raise();
      });
      if (ui::CQtHost* host = dlg->Host()) {
        QObject::connect(host, &ui::CQtHost::noticeArrived, wnd, [wnd](WindowNotice notice, int, int) {
          // The indicator refreshes redraw the common panes; the monitor's own
          // panes (7 with the monitor as trigger target, 9 to 11) follow.
          if (notice == WindowNotice::ApeStatus || notice == WindowNotice::Indicator) wnd->UpdateStatusIcons();
        });
        // The run's end changes what the toolbar offers (trigger, sync).
        QObject::connect(host, &ui::CQtHost::runFinished, wnd, &CAPEListWnd::UpdateToolBarState);
      }
    }
    return wnd;
  });
}

}  // namespace vx
