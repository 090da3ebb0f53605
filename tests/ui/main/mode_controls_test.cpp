// The main dialog's mode and recording controls, clicked offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QPointer>
#include <QTest>
#include <functional>
#include <cstdio>

#include "common/qt_host.h"
#include "core/parameters.h"
#include "core/replay_points.h"
#include "core/run_state.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "main/main_dialog.h"
#include "monitors/statistics/statistics_wnd.h"

namespace vx::ui {
namespace {

// Fixture for the controls without the start-up: the dialog is built but Startup() is not called,
// and the settings are defaults held in g_Parameters. Tests write the settings directly, call
// UpdateControls() to bring the controls in line, then operate a control.
class ModeControls : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_Parameters;
    savedTimed_ = g_RecordTimedRecording;
    // Before the dialog is built, so that it begins with known settings and not with those of an
    // earlier test.
    SetDefaultParameters(g_Parameters);
    dialog_ = std::make_unique<CQarnDlg>(&host_);
    // No device is opened here; the flag alone makes the online mode and its controls available.
    dialog_->SetAdapterUsable(true);
  }
  void TearDown() override {
    // The dialog goes before the settings are put back, so none of its handlers can write into the
    // restored values.
    dialog_.reset();
    g_Parameters = saved_;
    g_RecordTimedRecording = savedTimed_;
    // The file information is cleared, not restored: a test may have marked it valid, and later
    // tests expect none.
    S_FILE_INFO none{};
    g_FileInfo.Set(none);
  }
  S_PARAMETERS saved_{};
  S_TIMED_RECORDING savedTimed_{};
  CQtHost host_;
  std::unique_ptr<CQarnDlg> dialog_;
};

TEST_F(ModeControls, RecordOffDisarmsTheTimedRecordingAndOnDoesNotArmIt) {
  g_Parameters.OperatingMode = MODE_ONLINE;
  g_Parameters.RecordToFile = 1;
  // Fully armed: active, both time limits enabled and in state 2. Switching the recording off has
  // to undo each of these.
  g_RecordTimedRecording.TimedActive = 1;
  g_RecordTimedRecording.TimedFromEnabled = 1;
  g_RecordTimedRecording.TimedToEnabled = 1;
  g_RecordTimedRecording.TimedState = 2;
  dialog_->UpdateControls();
  // The handler flips the setting itself, so the first call turns recording off (1 to 0) and the
  // second one on again (0 to 1).
  dialog_->OnRecord();
  EXPECT_EQ(g_Parameters.RecordToFile, 0u);
  EXPECT_EQ(g_RecordTimedRecording.TimedFromEnabled, 0u);
  EXPECT_EQ(g_RecordTimedRecording.TimedToEnabled, 0u);
  EXPECT_EQ(g_RecordTimedRecording.TimedState, 1u);
  EXPECT_EQ(g_RecordTimedRecording.TimedActive, 0u);
  EXPECT_FALSE(dialog_->Control(IDC_TRIGGER)->isEnabled());
  dialog_->OnRecord();
  EXPECT_EQ(g_Parameters.RecordToFile, 1u);
  // Still disarmed: the state stays at 1 and the recording that was switched on is a plain one
  // without time limits.
  EXPECT_EQ(g_RecordTimedRecording.TimedState, 1u);
  EXPECT_EQ(g_RecordTimedRecording.TimedActive, 0u);
  EXPECT_TRUE(dialog_->Control(IDC_TRIGGER)->isEnabled());
}

TEST_F(ModeControls, ModeButtonsSwitchTheModeAndTheControls) {
  g_Parameters.OperatingMode = MODE_SIMULATION;
  dialog_->UpdateControls();
  S_FILE_INFO info{};
  // Marked valid so that the change to online can be seen to drop the information about the
  // simulation file.
  info.Valid = 1;
  g_FileInfo.Set(info);
  QTest::mouseClick(dialog_->ControlAs<QRadioButton>(IDC_ONLINE), Qt::LeftButton);
  EXPECT_EQ(g_Parameters.OperatingMode, MODE_ONLINE);
  EXPECT_EQ(g_FileInfo.Get().Valid, 0u);
  // Recording belongs to online mode and replay speed to simulation, so the two controls swap
  // their enabled state with each change of mode.
  EXPECT_TRUE(dialog_->Control(IDC_RECORD)->isEnabled());
  EXPECT_FALSE(dialog_->Control(IDC_REALTIME)->isEnabled());
  QTest::mouseClick(dialog_->ControlAs<QRadioButton>(IDC_SIMUL), Qt::LeftButton);
  EXPECT_EQ(g_Parameters.OperatingMode, MODE_SIMULATION);
  EXPECT_FALSE(dialog_->Control(IDC_RECORD)->isEnabled());
  EXPECT_TRUE(dialog_->Control(IDC_REALTIME)->isEnabled());
}

TEST_F(ModeControls, EditsAndChecksWriteTheSettings) {
  g_Parameters.OperatingMode = MODE_ONLINE;
  dialog_->UpdateControls();
  // setText() emits textChanged just as typing does, so the handler runs without key presses.
  dialog_->ControlAs<QLineEdit>(IDC_RECORD_FILE)->setText("/tmp/x/run.qar");
  EXPECT_EQ(ParamText(g_Parameters.RecordFileName), "/tmp/x/run.qar");
  // Read first and compared with its opposite, so that the test does not depend on the default.
  const uint32_t realtime = g_Parameters.RealtimeReplay;
  dialog_->OnRealtime();
  EXPECT_EQ(g_Parameters.RealtimeReplay, realtime ? 0u : 1u);
  const uint32_t global = g_Parameters.UseGlobalNodeMap;
  dialog_->OnUseGlobalNodeMap();
  EXPECT_EQ(g_Parameters.UseGlobalNodeMap, global ? 0u : 1u);
  // The simulation file name is taken only in simulation mode.
  const std::string sim(ParamText(g_Parameters.SimulationFileName));
  dialog_->ControlAs<QLineEdit>(IDC_SIMULATION_FILE)->setText("/nowhere/other.qar");
  EXPECT_EQ(ParamText(g_Parameters.SimulationFileName), sim);
  // Set after the first attempt, which was made online: the same edit is refused there and
  // accepted here.
  g_Parameters.OperatingMode = MODE_SIMULATION;
  // Both places are armed, the setting that is saved and the live copy used at run time. The new
  // file name must disarm the two together.
  g_Parameters.ApeTimedRecording.TimedActive = 1;
  g_ApeTimedRecordingLive.TimedActive = 1;
  g_ApeTimedRecordingLive.TimedState = 2;
  dialog_->ControlAs<QLineEdit>(IDC_SIMULATION_FILE)->setText("/nowhere/third.qar");
  EXPECT_EQ(ParamText(g_Parameters.SimulationFileName), "/nowhere/third.qar");
  EXPECT_EQ(host_.QueuedMessages(), 0);  // the edit change stays silent
  // Another file disarms the protocol monitor's timed recording.
  EXPECT_EQ(g_Parameters.ApeTimedRecording.TimedActive, 0u);
  EXPECT_EQ(g_ApeTimedRecordingLive.TimedActive, 0u);
  EXPECT_EQ(g_ApeTimedRecordingLive.TimedState, 1u);
  // The fixture does not save the live copy, so the test clears it itself.
  g_ApeTimedRecordingLive = {};
}

}  // namespace
}  // namespace vx::ui

namespace vx::ui {
namespace {

TEST_F(ModeControls, AReplaysHeaderBringsItsNodeMapUnlessTheGlobalOneIsChosen) {
  // These tables are global and not covered by the fixture, so the test saves them here and puts
  // them back at its end.
  const NodeMapTable savedAlias = g_NodeAlias.Get();
  const NodeMapTable savedFile = g_FileNodeMap.Get();
  NodeMapTable file{};
  // Node 7 is named in the file's table while the shown table is empty, so where the name turns up
  // tells which table was used.
  std::snprintf(file[7].data(), file[7].size(), "%s", "press 7");
  g_FileNodeMap.Set(file);
  g_NodeAlias.Set(NodeMapTable{});
  g_Parameters.OperatingMode = MODE_SIMULATION;
  g_ConnectState.store(RUN_SIMULATION);
  // The global map must come first. It leaves the shown table empty; after a round with the file's
  // map, "press 7" would already be there and the check for "" would fail.
  for (uint32_t global : {1u, 0u}) {
    g_Parameters.UseGlobalNodeMap = global;
    SetHost(&host_);
    bool handled = false;
    // Watches for the notice's arrival, as Notify() queues it and returns before it has been
    // handled.
    const QMetaObject::Connection watch =
        QObject::connect(&host_, &CQtHost::noticeArrived, [&handled](WindowNotice notice, int, int) {
          handled |= notice == WindowNotice::SettingsText;
        });
    host_.Notify(WindowNotice::SettingsText, 0, 0);
    // The queued notice handled (the check below tells if it never was).
    static_cast<void>(QTest::qWaitFor([&handled] { return handled; }, 30000));
    // The lambda refers to this round's handled, so the connection must end before that variable
    // does.
    QObject::disconnect(watch);
    SetHost(nullptr);
    EXPECT_EQ(std::string(g_NodeAlias.Get()[7].data()), global ? "" : "press 7");
  }
  g_ConnectState.store(RUN_IDLE);
  g_NodeAlias.Set(savedAlias);
  g_FileNodeMap.Set(savedFile);
}

TEST_F(ModeControls, ModeChangesAndANewSimulationFileCloseTheNodeStatisticsWindows) {
  // Each case starts in the mode from which its action is a real change; the file name is edited
  // in simulation, where it is accepted.
  const struct {
    const char* what;
    uint32_t modeBefore;
    std::function<void(CQarnDlg&)> action;
  } cases[] = {
      {"Online", MODE_SIMULATION, [](CQarnDlg& d) { d.OnOnline(); }},
      {"Simul", MODE_ONLINE, [](CQarnDlg& d) { d.OnSimul(); }},
      {"another simulation file", MODE_SIMULATION,
       [](CQarnDlg& d) { d.ControlAs<QLineEdit>(IDC_SIMULATION_FILE)->setText("other.qar"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_Parameters.OperatingMode = c.modeBefore;
    // A QPointer becomes null when its widget is deleted. No events are run after the action, so
    // the checks demand that the windows are gone at once, not merely hidden or marked for
    // deletion.
    QPointer<CStatisticsWnd> node5 = OpenNodeStatisticsWnd(5);
    // A second node's window shows that the action closes more than the latest or the first one.
    QPointer<CStatisticsWnd> node9 = OpenNodeStatisticsWnd(9);
    ASSERT_TRUE(node5 && node9);
    c.action(*dialog_);
    EXPECT_FALSE(node5);
    EXPECT_FALSE(node9);
    // The lookup must have forgotten the window too, or it would hand out a pointer to a deleted
    // one.
    EXPECT_EQ(NodeStatisticsWnd(5), nullptr);
  }
}

TEST_F(ModeControls, TheAutonameFoldersShowMoreThanAFewLetters) {
  g_Parameters.OperatingMode = MODE_ONLINE;
  g_Parameters.RecordToFile = 1;
  g_Parameters.RecordAutoName = 1;
  g_Parameters.SimulationAutoName = 1;
  for (int id : {IDC_RECORD_AUTONAME, IDC_SIMULATION_AUTONAME}) dialog_->ControlAs<QCheckBox>(id)->setChecked(true);
  dialog_->UpdateControls();
  dialog_->show();
  // Widths are settled by the layout when the dialog is shown; before that they would say nothing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  for (int id : {IDC_RECORD_FOLDER, IDC_SIMULATION_FOLDER}) {
    SCOPED_TRACE(id);
    QWidget* folder = dialog_->Control(id);
    ASSERT_TRUE(folder->isVisible());
    // Measured in the widget's own font, so the bound holds for different fonts: at an average of
    // 7 pixels it asks for 140.
    EXPECT_GE(folder->width(), folder->fontMetrics().averageCharWidth() * 20);
  }
}

// An assistive tool's Toggle action (what QAbstractButton::toggle does, with
// no click): the setting and the controls that depend on it follow.
TEST_F(ModeControls, TheToggleActionOfEveryBoxChangesItsSetting) {
  g_Parameters.OperatingMode = MODE_ONLINE;
  g_Parameters.RecordToFile = 0;
  dialog_->UpdateControls();
  const struct {
    int id;
    // A pointer to member ties each box to the field it controls, so one loop can check them with
    // the same code.
    uint32_t S_PARAMETERS::*field;
  } boxes[] = {{IDC_RECORD, &S_PARAMETERS::RecordToFile},
               {IDC_REALTIME, &S_PARAMETERS::RealtimeReplay},
               {IDC_USE_GLOBAL_NODEMAP, &S_PARAMETERS::UseGlobalNodeMap},
               {IDC_RECORD_AUTONAME, &S_PARAMETERS::RecordAutoName},
               {IDC_SIMULATION_AUTONAME, &S_PARAMETERS::SimulationAutoName}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.id);
    auto* box = dialog_->ControlAs<QCheckBox>(b.id);
    // Two rounds, there and back. A handler that flipped the setting without regard to the box
    // could drift apart from it, and each box ends as it began.
    for (int round = 0; round < 2; ++round) {
      box->toggle();
      EXPECT_EQ(g_Parameters.*b.field != 0, box->isChecked());
    }
  }
  // "Record" on: its dependent buttons are enabled, as after a click.
  dialog_->ControlAs<QCheckBox>(IDC_RECORD)->toggle();
  // The loop left the box off, so this single toggle turned it on.
  EXPECT_EQ(g_Parameters.RecordToFile, 1u);
  EXPECT_TRUE(dialog_->Control(IDC_TRIGGER)->isEnabled());
  EXPECT_TRUE(dialog_->Control(IDC_RECORD_AUTONAME)->isEnabled());

  // The mode buttons.
  dialog_->ControlAs<QRadioButton>(IDC_SIMUL)->toggle();
  EXPECT_EQ(g_Parameters.OperatingMode, MODE_SIMULATION);
  EXPECT_FALSE(dialog_->Control(IDC_RECORD)->isEnabled());
  dialog_->ControlAs<QRadioButton>(IDC_ONLINE)->toggle();
  EXPECT_EQ(g_Parameters.OperatingMode, MODE_ONLINE);

  // A box set to what its setting holds already (a refresh) changes nothing.
  const uint32_t realtime = g_Parameters.RealtimeReplay;
  dialog_->ControlAs<QCheckBox>(IDC_REALTIME)->setChecked(realtime != 0);
  EXPECT_EQ(g_Parameters.RealtimeReplay, realtime);
}

}  // namespace
}  // namespace vx::ui

namespace vx::ui {
namespace {

// "Autoname" shows the folder beside it; the row's controls keep their
// places apart, and the mode group keeps its size, with it on and off.
TEST_F(ModeControls, TheAutonameFolderCoversNoControlAndLeavesTheModeGroupsSize) {
  // Online with recording on, so that the record row's controls are in use and the autoname folder
  // has neighbours it could cover.
  g_Parameters.OperatingMode = MODE_ONLINE;
  g_Parameters.RecordToFile = 1;
  dialog_->UpdateControls();
  dialog_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  // The mode buttons' parent is the group itself; positions are measured in its coordinates.
  QWidget* group = dialog_->Control(IDC_ONLINE)->parentWidget();
  // Collects the visible controls with their rectangles. Hidden ones are left out, since they may
  // share a place with a shown one. mapTo() brings children of different parents to common
  // coordinates.
  auto rects = [&] {
    // A change of visibility reaches the layout as an event, so positions read earlier could be
    // the old ones.
    QApplication::processEvents();
    std::vector<std::pair<int, QRect>> shown;
    for (int id : {IDC_RECORD, IDC_RECORD_AUTONAME, IDC_RECORD_FOLDER, IDC_TRIGGER, IDC_RECORD_TIME,
                   IDC_RECORD_FILE, IDC_RECORD_FILE_BROWSE, IDC_REALTIME, IDC_SIMULATION_AUTONAME,
                   IDC_SIMULATION_FOLDER, IDC_SIMULATION_INFO})
      if (QWidget* w = dialog_->Control(id); w->isVisible())
        shown.emplace_back(id, QRect(w->mapTo(group, QPoint(0, 0)), w->size()));
    return shown;
  };
  const QSize before = group->size();
  // On, off and on again: the last round shows that going back leaves no shift in the layout.
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on);
    for (int id : {IDC_RECORD_AUTONAME, IDC_SIMULATION_AUTONAME}) dialog_->ControlAs<QCheckBox>(id)->setChecked(on);
    dialog_->UpdateControls();
    const auto shown = rects();
    EXPECT_EQ(dialog_->Control(IDC_RECORD_FOLDER)->isVisible(), on);
    // Compares each pair once by starting the inner loop behind the outer index: 11 visible
    // controls would give 55 pairs. Controls that merely touch do not intersect.
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(shown[i].second.intersects(shown[j].second)) << shown[i].first << " and " << shown[j].first;
    EXPECT_EQ(group->size(), before);
  }
}

}  // namespace
}  // namespace vx::ui
