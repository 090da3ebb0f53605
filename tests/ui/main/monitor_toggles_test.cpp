// The main dialog's monitor check boxes: each opens and closes its window,
// the box follows; the refusals and questions before a window closes or
// opens.
#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>

#include "common/window_placements.h"
#include "core/run_state.h"
#include "fingerprint/fingerprint.h"
#include "main/monitor_registry.h"
#include "ui/main/dialog_fixture.h"
#include "ui/settings/settings_test_support.h"

namespace vx::ui {
namespace {

// The monitor kinds that get a factory here; set-up, tear-down and the open-and-close test all run
// through this list.
constexpr MonitorKind kKinds[] = {MonitorKind::NetMap, MonitorKind::ProtocolMonitor, MonitorKind::GlobalStatistics,
                                  MonitorKind::Log, MonitorKind::FingerPrint};

// Fixture with empty widgets as monitor windows. What is tested is the dialog's side: when a box
// may open or close its window, what it asks first, and whether box and window agree afterwards.
class MonitorToggles : public test::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // The factories are in place before a test calls Start(), which needs them to enable the
    // boxes.
    for (MonitorKind kind : kKinds) RegisterMonitorFactory(kind, [](CMonitorOwner*) { return new QWidget; });
  }
  void TearDown() override {
    // A running recording or fingerprint creation keeps its window open, so both are ended before
    // the base class takes the dialog down.
    g_bApeRecording.store(0);
    if (FingerPrintExists()) GetFingerPrint()->CancelCreation();
    DialogFixture::TearDown();
    // Removed after the dialog has gone, so that no box can ask for a factory that is missing.
    for (MonitorKind kind : kKinds) RegisterMonitorFactory(kind, nullptr);
  }
  QCheckBox* Box(MonitorKind kind) const { return dialog_->ControlAs<QCheckBox>(SpecOf(kind).checkBoxId); }
  QWidget* Window(MonitorKind kind) const { return dialog_->Monitors().Window(kind); }
  // Called after Start(), which ends in simulation because there is no adapter. Both ITT settings
  // go together: with them on, the fingerprint opens without a question.
  static void SetOnline(bool ittOn) {
    ParamsWriteLock lock;
    g_Parameters.OperatingMode = MODE_ONLINE;
    g_Parameters.IttAlwaysOn = ittOn ? 1 : 0;
    g_Parameters.IttFirstNodeAlwaysOn = ittOn ? 1 : 0;
  }
  // Answers the next message box with button; its text goes to *text.
  static void AnswerNextBox(QMessageBox::StandardButton button, QString* text) {
    // Must be called before the click that brings up the box: the box is modal, and click()
    // returns once it has been answered. The string that text points to has to live until then.
    test::OnNextModal<QMessageBox>([button, text](QMessageBox* box) {
      *text = box->text();
      box->button(button)->click();
    });
  }
};

TEST_F(MonitorToggles, EveryBoxOpensAndClosesItsWindowAndFollowsIt) {
  Start();
  SetOnline(true);  // the fingerprint opens without a question
  for (MonitorKind kind : kKinds) {
    SCOPED_TRACE(SpecOf(kind).checkBoxId);
    QCheckBox* box = Box(kind);
    ASSERT_TRUE(box->isEnabled());
    box->click();
    ASSERT_NE(Window(kind), nullptr);
    EXPECT_TRUE(Window(kind)->isVisible());
    EXPECT_TRUE(box->isChecked());
    box->click();
    // Closing takes effect when the events have run; the window pointer is checked after that.
    QApplication::processEvents();
    EXPECT_EQ(Window(kind), nullptr);
    EXPECT_FALSE(box->isChecked());
    // Closed by the window itself: the box follows.
    box->click();
    // The window is closed without the box being touched, so the box can be cleared just by the
    // dialog noticing the closing.
    Window(kind)->close();
    QApplication::processEvents();
    EXPECT_FALSE(box->isChecked());
  }
}

TEST_F(MonitorToggles, AMinimizedWindowIsRestoredNotClosed) {
  Start();
  QCheckBox* box = Box(MonitorKind::NetMap);
  box->click();
  QWidget* window = Window(MonitorKind::NetMap);
  window->showMinimized();
  ASSERT_TRUE(window->isMinimized());
  // The click clears the box first. The dialog then finds the window minimized, restores it and
  // sets the box again.
  box->click();
  QApplication::processEvents();
  // The same pointer as before: the window was restored and not closed and opened anew.
  EXPECT_EQ(Window(MonitorKind::NetMap), window);
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(window->isMinimized());
}

TEST_F(MonitorToggles, AMaximizedWindowClosedByItsBoxKeepsItsPlacement) {
  Start();
  QCheckBox* box = Box(MonitorKind::Log);
  box->click();
  // A placement unlike the default, stored by the first closing and used as the reference for the
  // second.
  Window(MonitorKind::Log)->move(33, 44);
  box->click();
  QApplication::processEvents();
  const PlacementRect before = g_WindowPlacements.Log;
  EXPECT_EQ(before.left, 33);
  box->click();
  // The maximized window covers the screen. If that rectangle were stored, the window would lose
  // its normal place, so left and right must match the earlier values.
  Window(MonitorKind::Log)->showMaximized();
  box->click();
  QApplication::processEvents();
  EXPECT_EQ(Window(MonitorKind::Log), nullptr);
  EXPECT_EQ(PlacementFileBytes(g_WindowPlacements).size(), PlacementFileBytes(DefaultPlacements()).size());
  EXPECT_EQ(g_WindowPlacements.Log.left, before.left);
  EXPECT_EQ(g_WindowPlacements.Log.right, before.right);
}

TEST_F(MonitorToggles, ARecordingProtocolMonitorStays) {
  Start();
  QCheckBox* box = Box(MonitorKind::ProtocolMonitor);
  box->click();
  g_bApeRecording.store(1);
  // Refused without a message: the window stays and the box, cleared by the click, is set again.
  // Once the recording flag is down, the same click closes the window.
  box->click();
  QApplication::processEvents();
  EXPECT_NE(Window(MonitorKind::ProtocolMonitor), nullptr);
  EXPECT_TRUE(box->isChecked());
  g_bApeRecording.store(0);
  box->click();
  QApplication::processEvents();
  EXPECT_EQ(Window(MonitorKind::ProtocolMonitor), nullptr);
}

TEST_F(MonitorToggles, AFingerprintBeingCreatedKeepsItsWindowWithTheMessage) {
  Start();
  // With ITT on there is no question at opening, so the answer prepared below goes to the refusal
  // message.
  SetOnline(true);
  QCheckBox* box = Box(MonitorKind::FingerPrint);
  box->click();
  ASSERT_NE(GetFingerPrint(), nullptr);
  GetFingerPrint()->StartCreation();
  QString text;
  AnswerNextBox(QMessageBox::Ok, &text);
  box->click();
  // The text is there directly after click(), without running events, because the modal box was
  // answered inside it.
  EXPECT_EQ(text, "You have to cancel fingerprint creation, before you can close the fingerprint window !");
  EXPECT_TRUE(box->isChecked());
  EXPECT_NE(Window(MonitorKind::FingerPrint), nullptr);
  GetFingerPrint()->CancelCreation();
  box->click();
  QApplication::processEvents();
  EXPECT_EQ(Window(MonitorKind::FingerPrint), nullptr);
}

TEST_F(MonitorToggles, OnlineWithIttOffTheFingerprintAsksFirst) {
  Start();
  SetOnline(false);
  QCheckBox* box = Box(MonitorKind::FingerPrint);
  QString text;
  // With No, neither the window nor the settings change and the box goes back to unchecked.
  AnswerNextBox(QMessageBox::No, &text);
  box->click();
  EXPECT_TRUE(text.startsWith("Can not start Fingerprint, because the capturing of ITT and ITT-FIRST-NODE events"));
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(Window(MonitorKind::FingerPrint), nullptr);
  EXPECT_EQ(g_Parameters.IttAlwaysOn, 0u);

  // The answer serves one box, so a new one is prepared. Yes turns both ITT settings on and then
  // opens the window.
  AnswerNextBox(QMessageBox::Yes, &text);
  box->click();
  EXPECT_TRUE(box->isChecked());
  EXPECT_NE(Window(MonitorKind::FingerPrint), nullptr);
  EXPECT_EQ(g_Parameters.IttAlwaysOn, 1u);
  EXPECT_EQ(g_Parameters.IttFirstNodeAlwaysOn, 1u);
}

TEST_F(MonitorToggles, InSimulationTheFingerprintNoteComesFirst) {
  Start();  // no adapter: simulation
  QCheckBox* box = Box(MonitorKind::FingerPrint);
  QString text;
  // A note and not a question: in simulation the window opens after OK, and the events must
  // already be in the replayed file.
  AnswerNextBox(QMessageBox::Ok, &text);
  box->click();
  EXPECT_EQ(text,
            "Please note that fingerprint could be created only if ITT and ITT-FIRST-NODE events\n"
            "were previously stored in QAR file.");
  EXPECT_NE(Window(MonitorKind::FingerPrint), nullptr);
}

}  // namespace
}  // namespace vx::ui
