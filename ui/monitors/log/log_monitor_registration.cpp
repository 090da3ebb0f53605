/*
 * Registers the function that makes a log window without a parent and, if there is an owner,
 * connects it to the owner and its host.
 */
#include "monitors/log/log_monitor_registration.h"

#include "common/monitor_factory.h"
#include "common/monitor_owner.h"
#include "common/qt_host.h"
#include "monitors/log/log_list_wnd.h"

namespace vx::ui {

void RegisterLogWindow() {
  ui::RegisterMonitorFactory(ui::MonitorKind::Log, [](CMonitorOwner* owner) -> QWidget* {
    auto* wnd = new CLogListWnd(nullptr);
    if (owner) {
      QObject::connect(wnd, &CLogListWnd::connectDisconnectRequested, owner,
                       [owner] { owner->ConnectDisconnect(); });
      if (ui::CQtHost* host = owner->Host()) {
        // With wnd as context, Qt drops the connection when the window is destroyed, so the
        // captured pointer is not used afterwards.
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
