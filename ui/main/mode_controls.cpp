// The main dialog's mode, file and recording controls. They act only while
// idle (UpdateControls disables them during a run). Each stores its setting
// through CommitSettings; what shows a setting follows from the dialog's
// refresh (settings_refresh.cpp), the handlers do the rest of the switch.
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <filesystem>

#include "common/box_follow.h"
#include "common/status_indicators.h"
#include "core/element_stream.h"
#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/timed_recording.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "files/record_file_names.h"
#include "main/main_dialog.h"
#include "monitors/statistics/statistics_wnd.h"
#include "network/statistics.h"
#include "network/status_indicators.h"
#include "settings/record_time_settings.h"
#include "settings/settings_changes.h"
#include <chrono>

namespace vx::ui {

namespace {

const QString kRecordFilter = QStringLiteral("Recordfiles (*.qar);;All Files (*)");

std::string LocalName(const QString& text) { return QFile::encodeName(text).toStdString(); }
QString ShownName(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

// The bytes to store for an edit's text: a text that shows the stored name
// keeps its bytes (a name from another system may have bytes that are no
// text here, and showing it must not change it).
template <std::size_t N>
void StoreName(char (&field)[N], const QString& text) {
  if (text == ShownName(std::string(ParamText(field)))) return;
  SetParamText(field, LocalName(text));
}

void InvalidateFileInfo() {
  S_FILE_INFO info = g_FileInfo.Get();
  info.Valid = 0;
  g_FileInfo.Set(info);
}

}  // namespace

void CQarnDlg::WireModeControls() {
  // The boxes are changed by a click, a key or an assistive tool's Toggle
  // action alike: the setting follows the box's state, whatever changed it.
  const auto setting = [](uint32_t S_PARAMETERS::*field) {
    return [field] {
      std::lock_guard lock(ParamsMutex());
      return g_Parameters.*field != 0;
    };
  };
  const auto mode = [](uint32_t wanted) {
    return [wanted] {
      std::lock_guard lock(ParamsMutex());
      return g_Parameters.OperatingMode == wanted;
    };
  };
  FollowBoxState(ControlAs<QAbstractButton>(IDC_ONLINE), this, mode(MODE_ONLINE), [this] { OnOnline(); });
  FollowBoxState(ControlAs<QAbstractButton>(IDC_SIMUL), this, mode(MODE_SIMULATION), [this] { OnSimul(); });
  FollowBoxState(ControlAs<QAbstractButton>(IDC_RECORD), this, setting(&S_PARAMETERS::RecordToFile), [this] { OnRecord(); });
  FollowBoxState(ControlAs<QAbstractButton>(IDC_REALTIME), this, setting(&S_PARAMETERS::RealtimeReplay),
                 [this] { OnRealtime(); });
  FollowBoxState(ControlAs<QAbstractButton>(IDC_USE_GLOBAL_NODEMAP), this, setting(&S_PARAMETERS::UseGlobalNodeMap),
                 [this] { OnUseGlobalNodeMap(); });
  FollowBoxState(ControlAs<QAbstractButton>(IDC_RECORD_AUTONAME), this, setting(&S_PARAMETERS::RecordAutoName),
                 [this] { OnAutoNameRecord(); });
  FollowBoxState(ControlAs<QAbstractButton>(IDC_SIMULATION_AUTONAME), this, setting(&S_PARAMETERS::SimulationAutoName),
                 [this] { OnAutoNameSimulation(); });
  connect(ControlAs<QLineEdit>(IDC_RECORD_FILE), &QLineEdit::textChanged, this, &CQarnDlg::OnRecordFileEdit);
  connect(ControlAs<QLineEdit>(IDC_SIMULATION_FILE), &QLineEdit::textChanged, this, &CQarnDlg::OnSimulationFileEdit);
  connect(ControlAs<QPushButton>(IDC_RECORD_FILE_BROWSE), &QPushButton::clicked, this, &CQarnDlg::OnRecordFile);
  connect(ControlAs<QPushButton>(IDC_SIMULATION_FILE_BROWSE), &QPushButton::clicked, this,
          &CQarnDlg::OnSimulationFile);
  connect(ControlAs<QPushButton>(IDC_RECORD_TIME), &QPushButton::clicked, this, &CQarnDlg::OnRecordTimeSettings);
  connect(&CStatusIndicators::Instance(), &CStatusIndicators::recordTimeSettingsRequested, this,
          &CQarnDlg::OnRecordTimeSettings);
}

void CQarnDlg::OnRecordTimeSettings() {
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  S_TIMED_RECORDING r;
  {
    std::lock_guard lock(ParamsMutex());
    r = g_RecordTimedRecording;
  }
  CRecordTimeSettings dialog(this);
  dialog.m_tNow = now;
  dialog.m_bActive = r.TimedActive != 0;
  dialog.m_bFromEnabled = r.TimedFromEnabled != 0;
  dialog.m_bToEnabled = r.TimedToEnabled != 0;
  // Times in the past are replaced by a proposal shortly ahead.
  const int64_t from = r.TimedFromTime < now ? now + 60 : r.TimedFromTime;
  const int64_t to = r.TimedToTime < now + 120 ? now + 120 : r.TimedToTime;
  dialog.m_tFromDate = dialog.m_tFromTime = from;
  dialog.m_tToDate = dialog.m_tToTime = to;
  if (dialog.exec() != QDialog::Accepted) {
    CStatusIndicators::Instance().UpdateIndicator(6);
    return;
  }
  // The record file's timed recording lives beside the block, under its mutex.
  CommitSettings(SettingsGroup::Recording, [&dialog, now](S_PARAMETERS&) {
    g_RecordTimedRecording.TimedActive = dialog.m_bActive ? 1 : 0;
    g_RecordTimedRecording.TimedFromEnabled = dialog.m_bFromEnabled ? 1 : 0;
    g_RecordTimedRecording.TimedToEnabled = dialog.m_bToEnabled ? 1 : 0;
    g_RecordTimedRecording.TimedFromTime = dialog.FromTime();
    g_RecordTimedRecording.TimedToTime = dialog.ToTime();
    GetTimedRecordingState(g_RecordTimedRecording, static_cast<uint64_t>(now) * kTicksPerSecond);
  });
}

void CQarnDlg::OnOnline() {
  if (g_ConnectState.load() != RUN_IDLE) return;
  InvalidateFileInfo();  // the settings text shown with the mode has no file
  CommitSettings(SettingsGroup::Mode, [](S_PARAMETERS& p) { p.OperatingMode = MODE_ONLINE; });
  g_NodeAlias.Set(g_GlobalNodeMap.Get());
  CloseAllNodeStatisticsWnds();
  ResetStatistics();  // clears the published node table too
  g_NetStatus.store(0);
  vx::Host().Notify(WindowNotice::NetMapUpdateNodes, -1, 0);
  vx::Host().Notify(WindowNotice::NetMapClearInactive, 0, 0);
  vx::Host().Notify(WindowNotice::StatRequestUpdate, 0, 0);
  g_bTimeoutSeen.store(0);
  g_bReconSeen.store(0);
  g_bDataOverflowSeen.store(0);
  g_bFpgaErrorSeen.store(0);
  auto& indicators = CStatusIndicators::Instance();
  for (int pane : {1, 2, 3}) indicators.UpdateIndicator(pane, true);
  for (int pane : {4, 5}) indicators.UpdateIndicator(pane);
}

void CQarnDlg::OnSimul() {
  if (g_ConnectState.load() != RUN_IDLE) return;
  // The statistics start again: the per-node windows of the mode before go.
  CloseAllNodeStatisticsWnds();
  ResetStatistics();
  CommitSettings(SettingsGroup::Mode, [](S_PARAMETERS& p) { p.OperatingMode = MODE_SIMULATION; });
  // The file's header and replay points: the text and the slider show them.
  OpenSimulationFile(true);
  UpdateSliderRange();
  UpdateSettingsText();
  UpdateControls();
}

void CQarnDlg::OnRecord() {
  CommitSettings(SettingsGroup::Mode, [](S_PARAMETERS& p) {
    if (p.RecordToFile) {
      p.RecordToFile = 0;
      // Switching recording off disarms the record file's timed recording:
      // off, without its times.
      g_RecordTimedRecording.TimedActive = 0;
      g_RecordTimedRecording.TimedFromEnabled = 0;
      g_RecordTimedRecording.TimedToEnabled = 0;
      g_RecordTimedRecording.TimedState = 1;
    } else {
      p.RecordToFile = 1;
    }
  });
}

void CQarnDlg::OnRealtime() {
  CommitSettings(SettingsGroup::Mode, [](S_PARAMETERS& p) { p.RealtimeReplay = p.RealtimeReplay ? 0 : 1; });
}

void CQarnDlg::OnUseGlobalNodeMap() {
  bool global = false;
  CommitSettings(SettingsGroup::NodeMap, [&global](S_PARAMETERS& p) {
    p.UseGlobalNodeMap = p.UseGlobalNodeMap ? 0 : 1;
    global = p.UseGlobalNodeMap != 0;
  });
  g_NodeAlias.Set(global ? g_GlobalNodeMap.Get() : g_FileNodeMap.Get());
}

void CQarnDlg::OnRecordFileEdit(const QString& text) {
  CommitSettings(SettingsGroup::Mode, [&text](S_PARAMETERS& p) { StoreName(p.RecordFileName, text); });
}

void CQarnDlg::OnSimulationFileEdit(const QString& text) {
  {
    std::lock_guard lock(ParamsMutex());
    if (g_Parameters.OperatingMode != MODE_SIMULATION) return;
  }
  ResetStatistics();
  vx::Host().Notify(WindowNotice::NetMapUpdateNodes, -1, 0);
  vx::Host().Notify(WindowNotice::NetMapClearInactive, 0, 0);
  CloseAllNodeStatisticsWnds();
  InvalidateFileInfo();
  CommitSettings(SettingsGroup::Mode, [&text](S_PARAMETERS& p) { StoreName(p.SimulationFileName, text); });
  OpenSimulationFile(false);
  UpdateSliderRange();
  // Another file: the protocol monitor's timed recording is disarmed (the
  // settings text, shown again then, has the file's header).
  CommitSettings(SettingsGroup::Recording, [](S_PARAMETERS& p) {
    p.ApeTimedRecording.TimedActive = 0;
    g_ApeTimedRecordingLive.TimedActive = 0;
    g_ApeTimedRecordingLive.TimedState = 1;
  });
  vx::Host().Notify(WindowNotice::ApeStatus, 0, 0);
}

void CQarnDlg::UpdateRecordFileAutoName() {
  bool autoName = false;
  {
    std::lock_guard lock(ParamsMutex());
    autoName = g_Parameters.RecordAutoName != 0;
  }
  if (!autoName) return;
  const std::filesystem::path next(CurrentRecordFileName());
  ControlAs<QLineEdit>(IDC_RECORD_FOLDER)->setText(ShownName(next.parent_path().string()));
}

void CQarnDlg::OnAutoNameRecord() {
  CommitSettings(SettingsGroup::Mode, [](S_PARAMETERS& p) { p.RecordAutoName = p.RecordAutoName ? 0 : 1; });
}

void CQarnDlg::OnAutoNameSimulation() {
  bool on = false;
  CommitSettings(SettingsGroup::Mode, [&on](S_PARAMETERS& p) {
    p.SimulationAutoName = p.SimulationAutoName ? 0 : 1;
    on = p.SimulationAutoName != 0;
  });
  if (!on) return;
  InvalidateFileInfo();
  OpenSimulationFile(false);
  const std::filesystem::path file(CurrentReplayFileName());
  ControlAs<QLineEdit>(IDC_SIMULATION_FOLDER)->setText(ShownName(file.parent_path().string()));
  UpdateSliderRange();
}

void CQarnDlg::OnRecordFile() {
  const QString path = QFileDialog::getSaveFileName(this, QString(), ControlAs<QLineEdit>(IDC_RECORD_FILE)->text(),
                                                    kRecordFilter);
  if (path.isEmpty()) return;
  ControlAs<QLineEdit>(IDC_RECORD_FILE)->setText(path);  // the edit change takes the name
}

void CQarnDlg::OnSimulationFile() {
  const QString path = QFileDialog::getOpenFileName(this, QString(),
                                                    ControlAs<QLineEdit>(IDC_SIMULATION_FILE)->text(), kRecordFilter);
  if (path.isEmpty()) return;
  ControlAs<QLineEdit>(IDC_SIMULATION_FILE)->setText(path);  // the edit change reads the file
  OpenSimulationFile(true);  // a chosen file that cannot be read is told
  UpdateSliderRange();
}

}  // namespace vx::ui
