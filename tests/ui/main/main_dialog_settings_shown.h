// What the main dialog shows of the parameter block: the mode, the boxes and
// file names, the enabling that follows from them while idle, the options,
// the settings text and the status panes with their tool tips. A
// test can load one file with every window open and call each window's check.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include "common/common_status_bar.h"
#include "common/status_indicators.h"
#include "common/status_pane_look.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "files/record_file.h"
#include "main/main_dialog.h"
#include "main/settings_text.h"

namespace vx::test {

inline void ExpectMainDialogShows(const S_PARAMETERS& p, const ui::CQarnDlg& dlg) {
  using namespace vx::ui;
  const bool online = p.OperatingMode == MODE_ONLINE;
  EXPECT_EQ(dlg.ControlAs<QRadioButton>(IDC_ONLINE)->isChecked(), online);
  EXPECT_EQ(dlg.ControlAs<QRadioButton>(IDC_SIMUL)->isChecked(), !online);
  const struct {
    int id;
    uint32_t value;
  } boxes[] = {{IDC_RECORD, p.RecordToFile},
               {IDC_REALTIME, p.RealtimeReplay},
               {IDC_RECORD_AUTONAME, p.RecordAutoName},
               {IDC_SIMULATION_AUTONAME, p.SimulationAutoName},
               {IDC_USE_GLOBAL_NODEMAP, p.UseGlobalNodeMap}};
  for (const auto& box : boxes)
    EXPECT_EQ(dlg.ControlAs<QCheckBox>(box.id)->isChecked(), box.value != 0) << "box " << box.id;
  const auto name = [](std::string_view text) { return QFile::decodeName(QByteArray(text.data(), qsizetype(text.size()))); };
  EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_RECORD_FILE)->text(), name(ParamText(p.RecordFileName)));
  EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_SIMULATION_FILE)->text(), name(ParamText(p.SimulationFileName)));
  EXPECT_EQ(dlg.Control(IDC_RECORD_FOLDER)->isHidden(), p.RecordAutoName == 0);
  EXPECT_EQ(dlg.Control(IDC_SIMULATION_FOLDER)->isHidden(), p.SimulationAutoName == 0);

  // The enabling while idle follows the mode and the record box.
  if (g_ConnectState.load() == RUN_IDLE) {
    const bool usable = dlg.AdapterUsable();
    const bool recording = online && usable && p.RecordToFile != 0;
    const struct {
      int id;
      bool on;
    } enabled[] = {{IDC_REALTIME, !online},          {IDC_SIMULATION_FILE, !online},
                   {IDC_SIMULATION_AUTONAME, !online}, {IDC_RECORD, online && usable},
                   {IDC_RECORD_FILE, online},          {IDC_TRIGGER, recording},
                   {IDC_RECORD_AUTONAME, recording},   {IDC_RECORD_TIME, recording}};
    for (const auto& row : enabled) EXPECT_EQ(dlg.Control(row.id)->isEnabled(), row.on) << "enabling of " << row.id;
  }

  // The options: on top, and the context help button in place of minimize.
  EXPECT_EQ(dlg.windowFlags().testFlag(Qt::WindowStaysOnTopHint), p.AlwaysOnTop != 0);
  EXPECT_EQ(dlg.windowFlags().testFlag(Qt::WindowMinimizeButtonHint), p.ContextHelpButton == 0);

  EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_SETTINGS_TEXT)->text().toStdString(),
            SettingsText(SettingsTextInputOf(p, g_FileInfo.Get())));
  // The status panes (recording and timed recording, trigger, alarm output;
  // the tool tips of all).
  const auto* bar = dlg.ControlAs<CCommonStatusBar>(IDC_STATUS_BAR);
  ASSERT_NE(bar, nullptr);
  const StatusSnapshot now = CStatusIndicators::Instance().Snapshot();
  for (int pane = 0; pane <= 8; ++pane) EXPECT_TRUE(bar->Look(pane) == LookOfPane(pane, now)) << "status pane " << pane;
}

}  // namespace vx::test
