// The main dialog shows every change of the block, whichever window made it:
// a loaded parameter file, and a change of any one group, without the writer
// refreshing the dialog by hand.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <functional>

#include "settings/settings_changes.h"
#include "ui/main/dialog_fixture.h"
#include "ui/main/main_dialog_settings_shown.h"
#include "ui/settings/loaded_settings.h"

namespace vx::test {
namespace {

using ui::SettingsGroup;

class SettingsFollow : public DialogFixture {
 protected:
  static S_PARAMETERS Block() { return ui::SettingsSnapshot(); }
  LoadedSettings settings_;
};

// Online with recording, a trigger on the record file, an alarm and the
// options; and a replay with its own choices. Each differs from the defaults
// in everything the dialog shows.
S_PARAMETERS OnlineBlock() {
  S_PARAMETERS p;
  SetDefaultParameters(p);
  p.OperatingMode = MODE_ONLINE;
  p.RecordToFile = 1;
  p.RecordAutoName = 1;
  p.RealtimeReplay = p.RealtimeReplay ? 0 : 1;
  p.UseGlobalNodeMap = p.UseGlobalNodeMap ? 0 : 1;
  p.AlwaysOnTop = 1;
  p.ContextHelpButton = 1;
  p.BitRateIndex = 7;
  p.TriggerSettings.TriggerActive = 1;
  p.TriggerSettings.TriggerTarget = 0;
  p.AlarmSettings.AlarmActive = 1;
  p.AlarmSettings.AlarmEvents[0] = 1;
  SetParamText(p.RecordFileName, "/data/line 4/run.qar");
  SetParamText(p.SimulationFileName, "other.qar");
  return p;
}

S_PARAMETERS ReplayBlock() {
  S_PARAMETERS p;
  SetDefaultParameters(p);
  p.OperatingMode = MODE_SIMULATION;
  p.RecordToFile = 0;
  p.RealtimeReplay = 1;
  p.SimulationAutoName = 1;
  p.UseGlobalNodeMap = 0;
  p.AlwaysOnTop = 0;
  p.ContextHelpButton = 0;
  SetParamText(p.RecordFileName, "later.qar");
  SetParamText(p.SimulationFileName, "replay%1.qar");
  return p;
}

TEST_F(SettingsFollow, ALoadedFileShowsInEveryControlAndIndicator) {
  ui::CQarnDlg& dlg = Start();
  dlg.SetAdapterUsable(true);  // online stays online
  dlg.UpdateControls();
  for (const S_PARAMETERS& file : {OnlineBlock(), ReplayBlock(), OnlineBlock()}) {
    settings_.Load(file);
    SCOPED_TRACE(file.OperatingMode == MODE_ONLINE ? "online file" : "replay file");
    ExpectMainDialogShows(file, dlg);
  }
  // The online file lights the trigger and alarm panes: the check saw them.
  const ui::StatusSnapshot now = ui::CStatusIndicators::Instance().Snapshot();
  EXPECT_FALSE(ui::LookOfPane(7, now) == ui::PaneLook{});
  EXPECT_FALSE(ui::LookOfPane(8, now) == ui::PaneLook{});
}

TEST_F(SettingsFollow, AChangeOfAnyGroupShowsWithoutItsWriterRefreshing) {
  ui::CQarnDlg& dlg = Start();
  dlg.SetAdapterUsable(true);
  ui::CommitSettings(SettingsGroup::Mode, [](S_PARAMETERS& p) { p.OperatingMode = MODE_ONLINE; });
  const struct {
    const char* what;
    SettingsGroup group;
    std::function<void(S_PARAMETERS&)> edit;
  } changes[] = {
      {"recording", SettingsGroup::Mode, [](S_PARAMETERS& p) { p.RecordToFile = 1; }},
      {"record file", SettingsGroup::Mode, [](S_PARAMETERS& p) { SetParamText(p.RecordFileName, "/elsewhere.qar"); }},
      {"auto name", SettingsGroup::Mode, [](S_PARAMETERS& p) { p.RecordAutoName = 1; }},
      {"trigger", SettingsGroup::Recording,
       [](S_PARAMETERS& p) {
         p.TriggerSettings.TriggerActive = 1;
         p.TriggerSettings.TriggerTarget = 0;
       }},
      {"alarm", SettingsGroup::Alarm, [](S_PARAMETERS& p) { p.AlarmSettings.AlarmActive = 1; }},
      {"global node map", SettingsGroup::NodeMap, [](S_PARAMETERS& p) { p.UseGlobalNodeMap ^= 1; }},
      {"tool tips", SettingsGroup::Options, [](S_PARAMETERS& p) { p.ToolTipsOn ^= 1; }},
      {"on top", SettingsGroup::Options, [](S_PARAMETERS& p) { p.AlwaysOnTop = 1; }},
      {"context help", SettingsGroup::Options, [](S_PARAMETERS& p) { p.ContextHelpButton = 1; }},
      {"bus speed", SettingsGroup::Capture, [](S_PARAMETERS& p) { p.BitRateIndex = 3; }},
      {"replay", SettingsGroup::Mode,
       [](S_PARAMETERS& p) {
         p.OperatingMode = MODE_SIMULATION;
         p.RealtimeReplay ^= 1;
         p.SimulationAutoName = 1;
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    ui::CommitSettings(change.group, change.edit);
    ExpectMainDialogShows(Block(), dlg);
  }
}

TEST_F(SettingsFollow, EachClickStoresOnceAndItsRefreshWritesNothing) {
  ui::CQarnDlg& dlg = Start();
  dlg.SetAdapterUsable(true);
  ui::CommitSettings(SettingsGroup::Mode, [](S_PARAMETERS& p) { p.OperatingMode = MODE_ONLINE; });
  dlg.UpdateControls();
  QSignalSpy announced(&ui::CSettingsChanges::Instance(), &ui::CSettingsChanges::changed);
  const struct {
    int id;
    SettingsGroup group;
  } clicks[] = {{ui::IDC_RECORD, SettingsGroup::Mode},          {ui::IDC_RECORD_AUTONAME, SettingsGroup::Mode},
                {ui::IDC_RECORD_AUTONAME, SettingsGroup::Mode}, {ui::IDC_SIMUL, SettingsGroup::Mode},
                {ui::IDC_REALTIME, SettingsGroup::Mode},        {ui::IDC_SIMULATION_AUTONAME, SettingsGroup::Mode},
                {ui::IDC_USE_GLOBAL_NODEMAP, SettingsGroup::NodeMap}, {ui::IDC_ONLINE, SettingsGroup::Mode}};
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.id);
    announced.clear();
    const uint64_t generation = ParametersGeneration();
    dlg.ControlAs<QAbstractButton>(click.id)->click();
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(0).value<SettingsGroup>(), click.group);
    EXPECT_EQ(ParametersGeneration(), generation + 1);
    ExpectMainDialogShows(Block(), dlg);
  }
}

// A name written on another system, whose bytes are no text here, is the
// name the dialog shows: another setting's change reads no file again.
TEST_F(SettingsFollow, AForeignFileNameCountsAsShown) {
  ui::CQarnDlg& dlg = Start();
  S_PARAMETERS file = ReplayBlock();
  SetParamText(file.SimulationFileName, "M\xfcller.qar");  // Windows-1252
  settings_.Load(file);
  S_FILE_INFO info{};
  info.Valid = 1;  // as if the file had been read
  g_FileInfo.Set(info);
  dlg.ControlAs<QAbstractButton>(ui::IDC_REALTIME)->click();
  EXPECT_EQ(g_FileInfo.Get().Valid, 1u);
  EXPECT_EQ(ParamText(g_Parameters.SimulationFileName), "M\xfcller.qar");
  g_FileInfo.Set(S_FILE_INFO{});
}

// Shown at start-up, the name keeps its bytes, and the block stays what the
// default file holds.
TEST_F(SettingsFollow, AForeignFileNameKeepsItsBytesWhenShownAtStart) {
  S_PARAMETERS file = ReplayBlock();
  SetParamText(file.SimulationFileName, "M\xfcller.qar");
  SetParamText(file.RecordFileName, "\xc4nderung.qar");
  std::filesystem::create_directories(Data());
  ASSERT_TRUE(CParameterFile().Write(Data() + "/default.qai", file));
  Start();
  EXPECT_EQ(ParamText(g_Parameters.SimulationFileName), "M\xfcller.qar");
  EXPECT_EQ(ParamText(g_Parameters.RecordFileName), "\xc4nderung.qar");
}

TEST_F(SettingsFollow, ANameTypedBeyondItsFieldStaysAsTyped) {
  ui::CQarnDlg& dlg = Start();
  dlg.SetAdapterUsable(true);
  ui::CommitSettings(SettingsGroup::Mode, [](S_PARAMETERS& p) { p.OperatingMode = MODE_ONLINE; });
  auto* edit = dlg.ControlAs<QLineEdit>(ui::IDC_RECORD_FILE);
  const QString typed = "/" + QString(600, 'r') + ".qar";
  edit->setText(typed);
  EXPECT_EQ(edit->text(), typed);
  EXPECT_EQ(ParamText(g_Parameters.RecordFileName).size(), sizeof(g_Parameters.RecordFileName) - 1);
}

}  // namespace
}  // namespace vx::test
