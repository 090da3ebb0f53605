// The main dialog follows the parameter block: after a change, made here or
// in another window (a loaded parameter file changes everything), every
// control that shows a setting of the changed group shows it again, the
// enabling and the indicators follow, and where the mode, the simulation file
// or the node map were changed elsewhere the replay file's information and
// the node descriptions are taken from the new block.
//
// A refresh never writes the block: the boxes' handlers follow the box state
// only when it differs from the block (FollowBoxState), and the file name
// edits are set without their change handlers.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <filesystem>

#include "acquisition/program_start.h"
#include "common/status_indicators.h"
#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "files/record_file_names.h"
#include "main/main_dialog.h"
#include "monitors/statistics/statistics_wnd.h"
#include "network/statistics.h"
#include "settings/settings_changes.h"

namespace vx::ui {

namespace {

QString ShownName(std::string_view name) { return QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))); }

// True when the edit's text is what the block holds: the field as it is
// shown (a name from another system whose bytes are no text here shows the
// same each time), or the text as its change handler would store it, cut to
// the field (a name typed beyond the field's size stays as typed).
template <std::size_t N>
bool EditShows(const QLineEdit* edit, const char (&field)[N]) {
  if (edit->text() == ShownName(ParamText(field))) return true;
  char stored[N];
  SetParamText(stored, QFile::encodeName(edit->text()).toStdString());
  return ParamText(stored) == ParamText(field);
}

// Sets an edit's text without the edit's change handler (which would take
// the text back into the block and treat it as the user's new file).
template <std::size_t N>
void ShowQuietly(QLineEdit* edit, const char (&field)[N]) {
  if (EditShows(edit, field)) return;
  const QSignalBlocker block(edit);
  edit->setText(ShownName(ParamText(field)));
}

}  // namespace

void CQarnDlg::WireSettingsChanges() {
  connect(&CSettingsChanges::Instance(), &CSettingsChanges::changed, this, &CQarnDlg::OnSettingsChanged);
}

void CQarnDlg::OnSettingsChanged(SettingsGroup group) {
  // The start-up shows the settings itself, once they are settled.
  if (settling_ || shutDown_) return;
  const S_PARAMETERS p = SettingsSnapshot();
  const bool all = group == SettingsGroup::All;
  if (all || group == SettingsGroup::Options) ShowOptions(p);
  if (all || group == SettingsGroup::Mode) ShowMode(p, all);
  if (all || group == SettingsGroup::NodeMap) ShowNodeMapChoice(p, all);
  if (all) UpdateSliderRange();

  UpdateSettingsText();
  UpdateControls();
  // 6 recording and timed recording, 7 trigger, 8 alarm output; the tool
  // tips of every pane.
  auto& indicators = CStatusIndicators::Instance();
  switch (group) {
    case SettingsGroup::All:
    case SettingsGroup::Options:
      indicators.UpdateAll();
      break;
    case SettingsGroup::Mode:
    case SettingsGroup::Recording:
      for (int pane : {6, 7}) indicators.UpdateIndicator(pane);
      break;
    case SettingsGroup::Alarm: indicators.UpdateIndicator(8); break;
    default: break;
  }
}

void CQarnDlg::ShowOptions(const S_PARAMETERS& p) {
  const bool visible = isVisible();
  const bool help = p.ContextHelpButton != 0;
  // A window flag changed makes the window anew: only what differs.
  if (whatsThisButton_->isVisibleTo(this) != help || windowFlags().testFlag(Qt::WindowMinimizeButtonHint) == help)
    ApplyContextHelpButton(help);
  const bool top = p.AlwaysOnTop != 0;
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != top) setWindowFlag(Qt::WindowStaysOnTopHint, top);
  if (visible && !isVisible()) show();
}

void CQarnDlg::ShowMode(const S_PARAMETERS& p, bool all) {
  // Another mode or simulation file than the dialog shows was set
  // elsewhere: the statistics start again, as when the user switches, and
  // the per-node windows go.
  const bool online = p.OperatingMode == MODE_ONLINE;
  auto* simulationEdit = ControlAs<QLineEdit>(IDC_SIMULATION_FILE);
  const bool elsewhere =
      ControlAs<QRadioButton>(IDC_ONLINE)->isChecked() != online || !EditShows(simulationEdit, p.SimulationFileName);
  if (elsewhere) {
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
  ShowQuietly(ControlAs<QLineEdit>(IDC_RECORD_FILE), p.RecordFileName);
  ShowQuietly(simulationEdit, p.SimulationFileName);
  UpdateRecordFileAutoName();
  if (!all && !elsewhere) return;

  // The simulation file's information is read again (it may name another
  // file, and brings its own node map).
  S_FILE_INFO info = g_FileInfo.Get();
  info.Valid = 0;
  g_FileInfo.Set(info);
  if (p.OperatingMode != MODE_SIMULATION) return;
  OpenSimulationFile(false);
  if (p.SimulationAutoName != 0) {
    const std::filesystem::path file(CurrentReplayFileName());
    ControlAs<QLineEdit>(IDC_SIMULATION_FOLDER)->setText(ShownName(file.parent_path().string()));
  }
  UpdateSliderRange();
}

void CQarnDlg::ShowNodeMapChoice(const S_PARAMETERS& p, bool all) {
  const bool global = p.UseGlobalNodeMap != 0;
  auto* box = ControlAs<QCheckBox>(IDC_USE_GLOBAL_NODEMAP);
  const bool elsewhere = box->isChecked() != global;
  box->setChecked(global);
  // A loaded file may name another node map file.
  if (all) LoadProgramNodeMap();
  if (!all && !elsewhere) return;  // the box's handler chose the descriptions
  g_NodeAlias.Set(p.OperatingMode == MODE_SIMULATION && !global ? g_FileNodeMap.Get() : g_GlobalNodeMap.Get());
}

}  // namespace vx::ui
