#include "main/connect_control.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "acquisition/data_fetch.h"
#include "acquisition/element_stream.h"
#include "acquisition/run_state.h"
#include "core/bit_rate_names.h"
#include "core/host.h"
#include "core/parameters.h"
#include "core/string_table.h"
#include "driver/driver_interface.h"
#include "files/node_map.h"
#include "main/info_window.h"
#include "main/main_dialog.h"
#include "main/qt_host.h"
#include "main/status_indicators.h"
#include "network/statistics.h"
#include "network/status_indicators.h"
#include "platform/folders.h"
#include "plugins/plugin_server.h"

namespace vx::ui {

namespace {

constexpr uint64_t kTooLowBytes = 5'242'880;  // 5 MB
constexpr uint64_t kLowBytes = 20'971'520;    // 20 MB
constexpr uint32_t kTxtDisconnecting = 3207;  // "VEL MORANTIX is disconnecting..."
constexpr uint32_t kTxtPleaseWait = 210;      // "Please wait...."
constexpr int kInfoAfterRunMs = 500;
constexpr uint32_t kTxtCaptureNotStarted = 25000;
constexpr uint32_t kTxtReplayNotStarted = 25001;
constexpr uint32_t kTxtDiskSpaceUnknown = 25002;  // "Free disk space on drive %s unknown"

// Bit-rate codes of DrvGetBitRate besides the indexes 0..9.
constexpr uint16_t kBitRateNothing = 0x63;
constexpr uint16_t kBitRateSeveralCode = 0xF000;
constexpr uint16_t kBitRateUnspecifiedCode = 0xFFFF;

S_PARAMETERS ParamsCopy() {
  std::lock_guard lock(ParamsMutex());
  return g_Parameters;
}

// A question of the connect, asked on the GUI thread with the main dialog
// as owner.
QMessageBox::StandardButton AskNow(QWidget* owner, const std::string& text, const char* caption,
                                   QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, QString::fromUtf8(caption), QString::fromStdString(text), buttons, owner);
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool ShiftHeld() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); }

void Tell(const std::string& text, const char* caption, BoxIcon icon) {
  Host().ShowMessage({text, caption, icon, kMainWindow});
}

}  // namespace

DiskVerdict JudgeDiskSpace(const std::optional<DiskSpace>& space) {
  if (!space) return DiskVerdict::Unknown;
  if (space->freeBytes < kTooLowBytes) return DiskVerdict::TooLow;
  // Ten times the free space below the total: less than a tenth is free.
  const bool underTenth = space->freeBytes <= UINT64_MAX / 10 && space->freeBytes * 10 < space->totalBytes;
  if (space->freeBytes < kLowBytes || underTenth) return DiskVerdict::Low;
  return DiskVerdict::Enough;
}

std::string RecordFileFolder(const std::string& recordFileName) {
  std::filesystem::path path(recordFileName);
  if (!path.is_absolute()) path = std::filesystem::path(MakeProgramPath(recordFileName));
  const std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::string("/") : folder.string();
}

std::string DiskVerdictText(DiskVerdict verdict, const std::string& folder) {
  switch (verdict) {
    case DiskVerdict::TooLow:
      return "Disk space extremely low on drive " + folder + " (< 5 MB)\nRecording not possible!";
    case DiskVerdict::Low: return "Disk space low on drive " + folder + "\n(<20MB or <10%)";
    case DiskVerdict::Unknown: {
      std::string text = ResString(kTxtDiskSpaceUnknown);
      if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, folder);
      return text;
    }
    case DiskVerdict::Enough: break;
  }
  return {};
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
  const uint32_t mode = ParamsCopy().OperatingMode;
  const bool started = mode == MODE_ONLINE ? StartOnline() : StartSimulation();
  AfterStart();
  starting_ = false;
  // A short replay may have ended already; its end is queued behind this.
  if (started) emit runStarted();
  dialog_->UpdateControls();
}

bool CConnectControl::CheckDisk(const std::string& recordFileName) {
  if (!diskWarnedFor_.empty() && diskWarnedFor_ == recordFileName) return true;
  const std::string folder = RecordFileFolder(recordFileName);
  const DiskVerdict verdict = JudgeDiskSpace(diskQuery_(folder));
  switch (verdict) {
    case DiskVerdict::Enough: return true;
    case DiskVerdict::TooLow: Tell(DiskVerdictText(verdict, folder), "Error", BoxIcon::Error); return false;
    case DiskVerdict::Low:
    case DiskVerdict::Unknown:
      Tell(DiskVerdictText(verdict, folder), "Warning", BoxIcon::Warning);
      diskWarnedFor_ = recordFileName;
      return true;
  }
  return true;
}

bool CConnectControl::StartOnline() {
  g_bTriggerOccurred.store(0);
  const S_PARAMETERS p = ParamsCopy();
  S_DATA_FETCH_PARAM param;
  param.RealtimeChecked = dialog_->ControlAs<QCheckBox>(IDC_REALTIME)->isChecked() ? 1 : 0;
  param.RecordToFile = p.RecordToFile;
  param.MainDlg = kMainWindow;

  bool started = false;
  if (!p.RecordToFile || CheckDisk(p.RecordFileName)) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    g_TimeBase.store(static_cast<uint64_t>(now.count()) * kTicksPerSecond);
    ResetStatisticsTimes(g_TimeBase.load());
    DrvReset(kMainWindow);
    if (CheckBitRateAndSetup()) {
      g_ConnectState.store(RUN_ONLINE);
      NotifyPluginsRunState(RUN_ONLINE);
      SetHwTrigger(kMainWindow);
      started = StartDataFetch(param);
      if (!started) {
        g_ConnectState.store(RUN_IDLE);
        NotifyPluginsRunState(RUN_IDLE);
        Tell(ResString(kTxtCaptureNotStarted), "Error", BoxIcon::Error);
      }
    }
  }
  runWasOnline_ = started;
  g_NodeAlias.Set(g_GlobalNodeMap.Get());
  CStatusIndicators::Instance().UpdateIndicator(0);
  CStatusIndicators::Instance().UpdateIndicator(7);
  return started;
}

bool CConnectControl::StartSimulation() {
  const S_PARAMETERS p = ParamsCopy();
  S_DATA_FETCH_PARAM param;
  param.RealtimeChecked = dialog_->ControlAs<QCheckBox>(IDC_REALTIME)->isChecked() ? 1 : 0;
  param.RecordToFile = 0;
  param.MainDlg = kMainWindow;

  g_ConnectState.store(RUN_SIMULATION);
  dialog_->UpdateControls();
  NotifyPluginsRunState(RUN_SIMULATION);
  if (!p.UseGlobalNodeMap) g_NodeAlias.Set(g_FileNodeMap.Get());
  g_bReorganizeRecordFile.store(0);
  if (shiftQuery_() && AskNow(dialog_, "Reorganize record file?", "User decision", QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    g_bReorganizeRecordFile.store(1);
  runWasOnline_ = false;
  const bool started = StartDataFetch(param);
  if (!started) {
    g_ConnectState.store(RUN_IDLE);
    NotifyPluginsRunState(RUN_IDLE);
    Tell(ResString(kTxtReplayNotStarted), "Error", BoxIcon::Error);
  }
  CStatusIndicators::Instance().UpdateIndicator(0);
  return started;
}

void CConnectControl::AfterStart() {
  g_bTimeoutSeen.store(0);
  g_bReconSeen.store(0);
  CStatusIndicators::Instance().UpdateIndicator(2, true);
  CStatusIndicators::Instance().UpdateIndicator(3, true);
  Host().Notify(WindowNotice::NetMapClearInactive, 0, 0);
}

bool CConnectControl::CheckBitRateAndSetup() {
  uint16_t code = 0;
  if (!DrvGetBitRate(code, kMainWindow)) return false;
  if (code != kBitRateNothing) {
    const uint32_t setting = ParamsCopy().BitRateIndex;
    if (code == kBitRateSeveralCode) {
      if (AskNow(dialog_, "Several bit rates detected.Connect anyway?", "Warning", QMessageBox::Warning,
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    } else if (code == kBitRateUnspecifiedCode) {
      Tell("Unspecified bit rate detected.", "Error", BoxIcon::Error);
      return false;
    } else if (code != setting) {
      const std::string_view name = BitRateName(code);
      const std::string text = std::string("Wrong bit rate set.\nDetected: ") + " " +
                               std::string(name.empty() ? ResString(261) : std::string(name)) + "\nUse detected?";
      const auto answer = AskNow(dialog_, text, "Warning", QMessageBox::Warning,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      if (answer == QMessageBox::Cancel || answer == QMessageBox::NoButton) return false;
      if (answer == QMessageBox::Yes && code < g_BitRateNames.size()) {
        {
          ParamsWriteLock w;
          g_Parameters.BitRateIndex = code;
        }
        dialog_->UpdateSettingsText();
      }
    }
  }
  const S_PARAMETERS p = ParamsCopy();
  if (!DrvSetSpeed(SpeedWord(p.ExtTimeoutIndex, p.BitRateIndex), kMainWindow)) return false;
  DrvGetAlarmOutput(g_AlarmOutputState, kMainWindow);
  return DrvSetEventMask(EventMaskWord(p.IttAlwaysOn != 0, p.IttFirstNodeAlwaysOn != 0, p.PacDataOn != 0,
                                       g_AlarmOutputState.load() == 2),
                         kMainWindow);
}

void CConnectControl::Stop(QWidget* askingWindow) {
  stopping_ = true;
  RequestDataFetchStop();
  dialog_->UpdateControls();
  if (stopInfo_) stopInfo_->deleteLater();
  auto* info = new CInfoWindow(askingWindow, QString::fromStdString(ResString(kTxtDisconnecting)));
  info->setWindowTitle(QString::fromStdString(ResString(kTxtPleaseWait)));
  info->show();
  stopInfo_ = info;
  // A run that ended while the stop was asked for has its RunFinished queued.
}

void CConnectControl::OnRunFinished() {
  if (DataFetchActive()) return;  // a later run is already going (its end comes on its own)
  JoinDataFetchThread();
  if (runWasOnline_) DrvStop(kMainWindow);
  runWasOnline_ = false;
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
