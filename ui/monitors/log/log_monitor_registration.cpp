#include "monitors/log/log_monitor_registration.h"

#include "main/main_dialog.h"
#include "main/monitor_registry.h"
#include "main/qt_host.h"
#include "monitors/log/log_list_wnd.h"

namespace vx::ui {

void RegisterLogWindow() {
  ui::RegisterMonitorFactory(ui::MonitorKind::Log, [](QWidget* mainDialog) -> QWidget* {
    auto* wnd = new CLogListWnd(nullptr);
    if (auto* dlg = qobject_cast<ui::CQarnDlg*>(mainDialog)) {
      QObject::connect(wnd, &CLogListWnd::connectDisconnectRequested, dlg,
                       [dlg] { emit dlg->connectDisconnectRequested(); });
      if (ui::CQtHost* host = dlg->Host()) {
        QObject::connect(host, &ui::CQtHost::noticeArrived, wnd, [wnd](WindowNotice notice, int arg, int) {
          if (notice == WindowNotice::LogReset) wnd->OnLogReset(arg);
        });
        QObject::connect(host, &ui::CQtHost::runFinished, wnd, &CLogListWnd::UpdateToolbar);
      }
    }
    return wnd;
  });
}

}  // namespace vx::ui
