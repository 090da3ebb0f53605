// The main dialog follows the parameter block: after a change made in
// another window (a loaded parameter file changes everything) every control
// that shows a setting shows it again, the enabling follows, and the file
// names, the replay file's information and the node descriptions are taken
// from the new block.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <filesystem>

#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "files/record_file_names.h"
#include "main/main_dialog.h"
#include "main/status_indicators.h"
#include "monitors/statistics/statistics_wnd.h"
#include "network/statistics.h"
#include "settings/settings_changes.h"

namespace vx::ui {

namespace {

QString ShownName(std::string_view name) { return QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))); }

// Sets an edit's text without the edit's change handler (which would take
// the text back into the block and treat it as the user's new file).
void ShowQuietly(QLineEdit* edit, const QString& text) {
  if (edit->text() == text) return;
  const QSignalBlocker block(edit);
  edit->setText(text);
}

}  // namespace

void CQarnDlg::WireSettingsChanges() {
  connect(&CSettingsChanges::Instance(), &CSettingsChanges::changed, this, &CQarnDlg::OnSettingsChanged);
}

void CQarnDlg::OnSettingsChanged(SettingsGroup group) {
  if (!started_ || shutDown_) return;
  if (group != SettingsGroup::All) {
    UpdateSettingsText();
    return;
  }
  S_PARAMETERS p;
  {
    std::lock_guard lock(ParamsMutex());
    p = g_Parameters;
  }
  const bool visible = isVisible();
  ApplyContextHelpButton(p.ContextHelpButton != 0);
  setWindowFlag(Qt::WindowStaysOnTopHint, p.AlwaysOnTop != 0);
  if (visible && !isVisible()) show();

  // Another mode or simulation file: the statistics start again, as when
  // the user switches, and the per-node windows go.
  const bool online = p.OperatingMode == MODE_ONLINE;
  const QString simulationFile = ShownName(ParamText(p.SimulationFileName));
  if (ControlAs<QRadioButton>(IDC_ONLINE)->isChecked() != online ||
      ControlAs<QLineEdit>(IDC_SIMULATION_FILE)->text() != simulationFile) {
    CloseAllNodeStatisticsWnds();
    ResetStatistics();
    vx::Host().Notify(WindowNotice::NetMapUpdateNodes, -1, 0);
    vx::Host().Notify(WindowNotice::NetMapClearInactive, 0, 0);
    vx::Host().Notify(WindowNotice::StatRequestUpdate, 0, 0);
  }
  ControlAs<QRadioButton>(online ? IDC_ONLINE : IDC_SIMUL)->setChecked(true);
  ControlAs<QCheckBox>(IDC_RECORD)->setChecked(p.RecordToFile != 0);
  ControlAs<QCheckBox>(IDC_REALTIME)->setChecked(p.RealtimeReplay != 0);
  ControlAs<QCheckBox>(IDC_RECORD_AUTONAME)->setChecked(p.RecordAutoName != 0);
  ControlAs<QCheckBox>(IDC_SIMULATION_AUTONAME)->setChecked(p.SimulationAutoName != 0);
  ControlAs<QCheckBox>(IDC_USE_GLOBAL_NODEMAP)->setChecked(p.UseGlobalNodeMap != 0);
  ShowQuietly(ControlAs<QLineEdit>(IDC_RECORD_FILE), ShownName(ParamText(p.RecordFileName)));
  ShowQuietly(ControlAs<QLineEdit>(IDC_SIMULATION_FILE), simulationFile);
  UpdateRecordFileAutoName();

  // The node map file may be another one; the simulation file's information
  // is read again (it may name another file, and brings its own node map).
  LoadNodeMap();
  S_FILE_INFO info = g_FileInfo.Get();
  info.Valid = 0;
  g_FileInfo.Set(info);
  if (p.OperatingMode == MODE_SIMULATION) {
    OpenSimulationFile(false);
    if (p.SimulationAutoName != 0) {
      const std::filesystem::path file(CurrentReplayFileName());
      ControlAs<QLineEdit>(IDC_SIMULATION_FOLDER)->setText(ShownName(file.parent_path().string()));
    }
    if (p.UseGlobalNodeMap == 0) g_NodeAlias.Set(g_FileNodeMap.Get());
  }
  UpdateSliderRange();

  UpdateSettingsText();
  UpdateControls();
  auto& indicators = CStatusIndicators::Instance();
  for (int pane : {6, 7, 8}) indicators.UpdateIndicator(pane);
}

}  // namespace vx::ui
