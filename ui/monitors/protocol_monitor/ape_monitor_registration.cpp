#include "monitors/protocol_monitor/ape_monitor_registration.h"

#include "common/help_window.h"
#include "common/monitor_factory.h"
#include "common/monitor_owner.h"
#include "common/qt_host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "settings/filter_sheet.h"
#include "settings/trigger_settings.h"

namespace vx::ui {

void RegisterProtocolMonitor() {
  ui::RegisterMonitorFactory(ui::MonitorKind::ProtocolMonitor, [](CMonitorOwner* owner) -> QWidget* {
    auto* wnd = new CAPEListWnd(nullptr);
    // The monitor's own dialogs: its help page, the recording filter and the
    // triggered recording (opened from the monitor; the window follows what
    // they change, the pre-trigger buffer's size included).
    QObject::connect(wnd, &CAPEListWnd::helpRequested, wnd, [](const QString& topic) { ui::ShowHelpTopic(topic); });
    QObject::connect(wnd, &CAPEListWnd::recordingFilterRequested, wnd, [wnd] {
      ui::CAPEFilterPropSheet sheet(wnd);
      sheet.exec();
    });
    QObject::connect(wnd, &CAPEListWnd::triggerRequested, wnd, [wnd] { ui::RunTriggerSettings(1, wnd); });
    if (owner) {
      QObject::connect(wnd, &CAPEListWnd::connectDisconnectRequested, owner, [owner, wnd] {
        owner->ConnectDisconnect();
        wnd->raise();
      });
      // With "recording follows connect" a run that actually started starts
      // the monitor's recording (a refused start does not).
      QObject::connect(owner, &CMonitorOwner::runStarted, wnd, [wnd] {
        wnd->UpdateToolBarState();
        bool follows = false;
        {
          std::lock_guard lock(ParamsMutex());
          follows = g_Parameters.RecordingFollowsConnect != 0;
        }
        if (follows && g_bApeRecording.load() == 0) wnd->OnStartStop();
      });
      QObject::connect(wnd, &CAPEListWnd::pacDetailOpen, owner, &CMonitorOwner::SetExitBlocked);
      if (ui::CQtHost* host = owner->Host()) {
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

}  // namespace vx::ui
