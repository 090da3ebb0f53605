// The main dialog's shutdown: one sequence, run once, from "Exit", closing
// the dialog or its destruction. Everything here runs on the GUI thread; the
// calls that can block (the plug-ins' stop waits up to one exchange time-out
// per silent plug-in) come after the closing window is shown.
#include <chrono>
#include <memory>

#include "acquisition/data_fetch.h"
#include "acquisition/program_start.h"
#include "common/help_window.h"
#include "common/placement_fit.h"
#include "common/qt_host.h"
#include "common/res_text.h"
#include "common/window_placements.h"
#include "core/replay_points.h"
#include "core/string_table.h"
#include "decode/ape_ring.h"
#include "driver/adapter_bringup.h"
#include "files/log_store.h"
#include "fingerprint/fingerprint.h"
#include "main/exit_settings.h"
#include "main/main_dialog.h"
#include "main/monitor_registry.h"
#include "main/plugin_control.h"
#include "platform/named_sync.h"
#include "plugins/plugin_server.h"
#include "settings/hw_trigger_settings.h"

namespace vx::ui {

namespace {

constexpr uint32_t kClosingId = 21041;  // "VEL MORANTIX is closing..."

constexpr const char* kRunEvents[] = {
    "APEUpdateFinished",       "APEUpdateSuspended", "LogUpdateFinished", "LogUpdateSuspended",
    "DataFetchThreadFinished", "PluginConnection",   "PluginConnectionThreadFinished",
};

}  // namespace

bool CQarnDlg::EndRunForShutdown() {
  using namespace std::chrono_literals;
  if (DataFetchActive()) {
    RequestDataFetchStop();
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!WaitDataFetchFinished(50ms)) {
      if (host_) host_->AnswerOpenQuestions();
      if (std::chrono::steady_clock::now() > until) return false;
    }
  }
  JoinDataFetchThread();
  return true;
}

void CQarnDlg::Shutdown() {
  if (shutDown_ || !started_) return;
  shutDown_ = true;
  // The log file.
  if (g_Log.IsOpen()) g_Log.Close();
  // The closing window, painted before anything that can wait.
  std::unique_ptr<QWidget> closing(ShowInfoWindowNow(this, ResText(kClosingId)));
  // A run still going (the dialog destroyed without "Exit", which refuses
  // during a run) is stopped and waited for before the stores it uses go; a
  // question it asks meanwhile is answered. One that does not end keeps them.
  const bool runEnded = EndRunForShutdown();
  // The plug-ins: told that the analyzer closes, their pipes closed, then
  // the engine's end (the same as the program without windows'): the
  // connection thread stopped, this dialog's windows closed, the engine's
  // stores freed. A plug-in thread waiting for an answer must not hold up its
  // own stop.
  if (host_) host_->AnswerOpenQuestions();
  plugins_->Shutdown();
  ProgramEndOptions end;
  end.stopPluginServer = pluginsStarted_;
  end.freeStores = runEnded;
  end.beforeStoresGo = [this] {
    // Placements, then the monitor windows.
    if (!isMinimized() && !isMaximized())
      g_WindowPlacements.MainDlg = StoredPlacement(this);
    monitors_->StorePlacements();
    monitors_->CloseAll();
    // The fingerprint engine and the signal output dialog (it talks to the
    // adapter, which goes below).
    DeleteFingerPrint();
    for (CHWTriggerSettings* hwTrigger : findChildren<CHWTriggerSettings*>()) delete hwTrigger;
  };
  // The settings are saved below, with this dialog's questions.
  EndProgram(end);
  pluginsStarted_ = false;
  for (const char* name : kRunEvents) CloseNamedEvent(name);
  // Settings: the default files, or the loaded parameter file on request.
  // What could not be written is shown before the program ends (its boxes
  // are served here until closed; queued, they would go with the program).
  // Ended by a signal, nobody may be there to close them.
  if (!SaveSettingsAtExit(this, !endBySignal_) && host_ && !endBySignal_) host_->ServeQueuedMessages();
  // The adapter.
  if (adapterUsable_ && runEnded) {
    CloseAnalyzerAdapter(kMainWindow);
    adapterUsable_ = false;
  }
  CloseAllHelpWindows();
  closing.reset();
  SetMainDialog(nullptr);
}

}  // namespace vx::ui
