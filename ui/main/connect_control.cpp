#include "main/connect_control.h"

#include <QGuiApplication>
#include <QTimer>
#include <mutex>

#include "acquisition/data_fetch.h"
#include "common/info_window.h"
#include "common/qt_host.h"
#include "common/res_text.h"
#include "common/status_indicators.h"
#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "main/main_dialog.h"

namespace vx::ui {

namespace {

constexpr uint32_t kTxtDisconnecting = 3207;  // "VEL MORANTIX is disconnecting..."
constexpr uint32_t kTxtPleaseWait = 210;      // "Please wait...."
constexpr int kInfoAfterRunMs = 500;

bool ShiftHeld() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); }

}  // namespace

void TellRunStartFailure(const RunStartResult& result) {
  MessageBoxRequest box = RunStartMessage(result);
  if (box.text.empty()) return;
  box.owner = kMainWindow;
  Host().ShowMessage(std::move(box));
}

CConnectControl::CConnectControl(CQarnDlg* dialog, CQtHost* host)
    : QObject(dialog), dialog_(dialog), diskQuery_(&FolderDiskSpace), shiftQuery_(&ShiftHeld) {
  if (host) {
    connect(host, &CQtHost::runFinished, this, &CConnectControl::OnRunFinished);
    connect(host, &CQtHost::runControlRequested, this, &CConnectControl::OnRunControlRequest);
  }
}

void CConnectControl::OnRunControlRequest(int) { ConnectDisconnect(dialog_); }

void CConnectControl::ConnectDisconnect(QWidget* askingWindow) {
  if (starting_ || stopping_) return;
  if (g_ConnectState.load() != RUN_IDLE || DataFetchActive()) {
    Stop(askingWindow ? askingWindow : dialog_);
    return;
  }
  starting_ = true;
  RunStartOptions options;
  options.owner = kMainWindow;
  options.diskQuery = diskQuery_;
  options.runStateSet = [this] { dialog_->UpdateControls(); };
  // The dialog's settings are its choices for the run.
  options.choices = RunChoicesFromSettings();
  // Shift is asked for at a replay's start only.
  options.offerReorganize = !options.choices.online && shiftQuery_();
  const RunStartResult result = StartRun(options);
  TellRunStartFailure(result);
  CStatusIndicators& indicators = CStatusIndicators::Instance();
  indicators.UpdateIndicator(0);
  if (result.online) indicators.UpdateIndicator(7);
  indicators.UpdateIndicator(2, true);
  indicators.UpdateIndicator(3, true);
  starting_ = false;
  // A short replay may have ended already; its end is queued behind this.
  if (result.Started()) emit runStarted();
  dialog_->UpdateControls();
}

void CConnectControl::Stop(QWidget* askingWindow) {
  stopping_ = true;
  RequestDataFetchStop();
  dialog_->UpdateControls();
  if (stopInfo_) stopInfo_->deleteLater();
  auto* info = new CInfoWindow(askingWindow, ResText(kTxtDisconnecting));
  info->setWindowTitle(ResText(kTxtPleaseWait));
  info->show();
  stopInfo_ = info;
  // A run that ended while the stop was asked for has its RunFinished queued.
}

void CConnectControl::OnRunFinished() {
  if (DataFetchActive()) return;  // a later run is already going (its end comes on its own)
  ConcludeRun(kMainWindow);
  // The engine has set the run state to idle and the load to 0.
  CStatusIndicators::Instance().UpdateSramLoad();
  CStatusIndicators::Instance().UpdateIndicator(0);
  if (stopInfo_) {
    QPointer<QWidget> info = stopInfo_;
    stopInfo_ = nullptr;
    QTimer::singleShot(kInfoAfterRunMs, info, [info] {
      if (info) info->deleteLater();
    });
  }
  stopping_ = false;
  dialog_->UpdateRecordFileAutoName();  // the next free numbered name
  dialog_->UpdateControls();
  emit runEnded();
}

}  // namespace vx::ui
