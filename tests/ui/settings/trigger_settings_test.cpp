/*
 * Checks that the trigger dialog edits a copy of the block's trigger settings, which Settings()
 * exposes, and that accept writes this copy back while reject drops it. Each test first puts known
 * values into g_Parameters under the write lock and then builds the dialog, whose constructor
 * argument is the target of the opener. Selecting an event row decides which attribute controls
 * are visible, and arming the event decides whether they can be used. The ID selections are nested
 * modal dialogs, so their handler is set up before the button is clicked.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "settings/id_selection.h"
#include "settings/trigger_settings.h"
#include "ui/settings/settings_test_support.h"

using vx::test::SettingsTest;
using vx::ui::CIDSelection;
using vx::ui::CTriggerSettings;

namespace {

// Rows of the event list, which are also the indexes into TriggerEvents.
constexpr int kPac = 8;
constexpr int kFbe = 9;

class TriggerSettingsTest : public SettingsTest {
 protected:
  // The two pre-trigger values differ so that the shown number tells the target: 100 belongs to
  // target 0 and 2000 to target 1. The events themselves are left as the fixture set them.
  void SetTrigger(uint32_t active, uint32_t target) {
    vx::ParamsWriteLock lock;
    g_Parameters.TriggerSettings.TriggerActive = active;
    g_Parameters.TriggerSettings.TriggerTarget = target;
    g_Parameters.TriggerSettings.PreTriggerRecord = 100;
    g_Parameters.TriggerSettings.PreTriggerApe = 2000;
    g_Parameters.TriggerSettings.PostTrigger = kPostTriggerInfinite;
  }
};

TEST_F(TriggerSettingsTest, OnlyTheOpenersTargetCanBeConfirmed) {
  SetTrigger(1, 0);
  // The block says target 0 but the opener is target 1, so everything but the target list is
  // locked until the targets agree.
  CTriggerSettings dialog(1);
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  EXPECT_FALSE(dialog.EventList()->isEnabled());
  EXPECT_FALSE(dialog.TriggerActiveBox()->isEnabled());
  EXPECT_TRUE(dialog.TargetList()->isEnabled());
  EXPECT_EQ(dialog.PreTriggerList()->currentText(), "100");
  dialog.TargetList()->setCurrentIndex(1);
  dialog.OnTargetSelChange(1);
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  EXPECT_TRUE(dialog.EventList()->isEnabled());
  EXPECT_EQ(dialog.PreTriggerList()->currentText(), "2000");
  // With target 1 selected, the 50 goes into PreTriggerApe. Going back to target 0 must show its
  // own 100 again, which proves that the two values are kept apart.
  dialog.OnPreTriggerSelChange(dialog.PreTriggerList()->findText("50"));
  dialog.OnTargetSelChange(0);
  EXPECT_EQ(dialog.PreTriggerList()->currentText(), "100");
  EXPECT_EQ(dialog.Settings().PreTriggerApe, 50u);
  EXPECT_EQ(dialog.Settings().PreTriggerRecord, 100u);
}

TEST_F(TriggerSettingsTest, PostTriggerInfiniteAndNumbers) {
  SetTrigger(1, 0);
  CTriggerSettings dialog(0);
  EXPECT_EQ(dialog.PostTriggerList()->currentText(), "INFINITE");
  dialog.OnPostTriggerSelChange(dialog.PostTriggerList()->findText("10000"));
  EXPECT_EQ(dialog.Settings().PostTrigger, 10000u);
  // The word has to turn back into kPostTriggerInfinite, as it has no digits to be read as a
  // number.
  dialog.OnPostTriggerSelChange(dialog.PostTriggerList()->findText("INFINITE"));
  EXPECT_EQ(dialog.Settings().PostTrigger, kPostTriggerInfinite);
}

TEST_F(TriggerSettingsTest, ArmingMarksTheEventAndEnablesItsAttributes) {
  SetTrigger(1, 0);
  {
    vx::ParamsWriteLock lock;
    g_Parameters.PacDataOn = 0;
  }
  CTriggerSettings dialog(0);
  dialog.EventList()->setCurrentRow(kPac);
  EXPECT_EQ(dialog.EventList()->item(kPac)->text(), "  PAC");
  EXPECT_FALSE(dialog.TimeoutBox()->isEnabled());
  // isVisibleTo answers whether the control would be seen if the dialog were shown. isVisible
  // would be false here for every control, since the dialog is never shown.
  EXPECT_TRUE(dialog.TimeoutBox()->isVisibleTo(&dialog));
  EXPECT_TRUE(dialog.SidButton()->isVisibleTo(&dialog));
  dialog.EventActiveBox()->click();
  EXPECT_EQ(dialog.EventList()->item(kPac)->text(), "* PAC");
  EXPECT_TRUE(dialog.TimeoutBox()->isEnabled());
  EXPECT_FALSE(dialog.CrcErrorBox()->isEnabled());  // needs packet data
  EXPECT_FALSE(dialog.IncompleteBox()->isEnabled());
  dialog.OnToggleEventActive();  // as a double click
  EXPECT_EQ(dialog.EventList()->item(kPac)->text(), "  PAC");
  // Off and on again: switching the whole trigger back on must not unlock the attributes of an
  // event that is itself not armed.
  dialog.TriggerActiveBox()->click();
  dialog.TriggerActiveBox()->click();
  EXPECT_FALSE(dialog.TimeoutBox()->isEnabled());  // a disarmed event stays locked
  dialog.EventList()->setCurrentRow(0);
  EXPECT_FALSE(dialog.TimeoutBox()->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.DidButton()->isVisibleTo(&dialog));
}

TEST_F(TriggerSettingsTest, TheToggleActionOfEveryBoxChangesTheSettingsAsAClickDoes) {
  // What an assistive tool's Toggle action does: toggle() without a click.
  SetTrigger(0, 0);
  {
    vx::ParamsWriteLock lock;
    // With packet data on and the event armed below, all three attribute boxes are enabled, which
    // the loop asserts before it toggles them.
    g_Parameters.PacDataOn = 1;
  }
  CTriggerSettings dialog(0);
  dialog.TriggerActiveBox()->toggle();
  EXPECT_EQ(dialog.Settings().TriggerActive, 1u);
  dialog.MultiTriggerBox()->toggle();
  EXPECT_EQ(dialog.Settings().MultiTrigger, 1u);
  dialog.EventList()->setCurrentRow(kPac);
  dialog.EventActiveBox()->toggle();
  EXPECT_EQ(dialog.Settings().TriggerEvents[kPac].EventActive, 1u);
  EXPECT_EQ(dialog.EventList()->item(kPac)->text(), "* PAC");
  // Pairs each box with the member it must change, so that a box wired to the wrong field is
  // found.
  const struct {
    QCheckBox* box;
    uint32_t S_TRIGGER_EVENT::*field;
  } attributes[] = {{dialog.TimeoutBox(), &S_TRIGGER_EVENT::EventTimeout},
                    {dialog.IncompleteBox(), &S_TRIGGER_EVENT::EventIncomplete},
                    {dialog.CrcErrorBox(), &S_TRIGGER_EVENT::EventCrcError}};
  for (const auto& a : attributes) {
    SCOPED_TRACE(a.box->text().toStdString());
    ASSERT_TRUE(a.box->isEnabled());
    const uint32_t before = dialog.Settings().TriggerEvents[kPac].*a.field;
    a.box->toggle();
    // The expected value is derived from the one before, so the check holds whether the attribute
    // starts set or clear.
    EXPECT_EQ(dialog.Settings().TriggerEvents[kPac].*a.field, before ? 0u : 1u);
    EXPECT_EQ(a.box->isChecked(), before == 0);
  }
  // Another event shown: its boxes are set, its settings stay as they were.
  const S_TRIGGER_EVENT fbe = dialog.Settings().TriggerEvents[kFbe];
  // Changing the row sets the boxes from the new event, and setChecked emits toggled just as a
  // user's toggle does. If that signal were written back blindly, merely looking at an event could
  // change it.
  dialog.EventList()->setCurrentRow(kFbe);
  EXPECT_EQ(std::memcmp(&dialog.Settings().TriggerEvents[kFbe], &fbe, sizeof fbe), 0);
}

TEST_F(TriggerSettingsTest, NodeInAndOutSayWhyTheyCannotFireWithoutTheFirstNodeCapture) {
  SetTrigger(1, 0);
  // Events 2 and 3 depend on the first node capture and carry the note while it is off. The PAC
  // case shows that other events stay without it even then.
  const struct {
    uint32_t firstNodeOn;
    int event;
    bool noteShown;
  } cases[] = {{0, 2, true}, {0, 3, true}, {0, kPac, false}, {1, 2, false}, {1, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "first node " << c.firstNodeOn << ", event " << c.event);
    {
      vx::ParamsWriteLock lock;
      g_Parameters.IttFirstNodeAlwaysOn = c.firstNodeOn;
    }
    CTriggerSettings dialog(0);
    dialog.EventList()->setCurrentRow(c.event);
    EXPECT_EQ(dialog.NodeEventNote()->isVisibleTo(&dialog), c.noteShown);
    if (c.noteShown) {
      EXPECT_TRUE(dialog.NodeEventNote()->text().contains("ITT FIRST NODE always on"));
    }
  }
}

TEST_F(TriggerSettingsTest, NodeDialogsEditTheCopyAndOkWritesTheBlock) {
  SetTrigger(1, 0);
  CTriggerSettings dialog(0);
  dialog.EventList()->setCurrentRow(kFbe);
  dialog.EventActiveBox()->click();
  EXPECT_EQ(dialog.DidButton()->text(), "DID...");
  // Starts as true so that the false expected later also proves that the handler ran.
  bool zero = true;
  vx::test::OnNextModal<CIDSelection>([&](CIDSelection* d) {
    zero = d->WithIdZero();
    EXPECT_EQ(d->windowTitle(), "Receiver ID Selection");
    d->Cell(42)->click();
  });
  dialog.DidButton()->click();
  EXPECT_FALSE(zero);
  EXPECT_EQ(dialog.Settings().TriggerEvents[kFbe].EventDidSelect[42], 1u);
  // OK in the ID dialog reaches the trigger dialog's copy alone; the block still holds 0 until
  // accept below.
  EXPECT_EQ(g_Parameters.TriggerSettings.TriggerEvents[kFbe].EventDidSelect[42], 0u);
  dialog.MultiTriggerBox()->click();
  // Read after the edits and just before accept, so the rise can come from accept alone.
  const uint64_t generation = vx::ParametersGeneration();
  dialog.accept();
  EXPECT_GT(vx::ParametersGeneration(), generation);
  EXPECT_EQ(g_Parameters.TriggerSettings.TriggerEvents[kFbe].EventDidSelect[42], 1u);
  EXPECT_EQ(g_Parameters.TriggerSettings.TriggerEvents[kFbe].EventActive, 1u);
  EXPECT_EQ(g_Parameters.TriggerSettings.MultiTrigger, 1u);
}

TEST_F(TriggerSettingsTest, CancelKeepsTheBlock) {
  SetTrigger(1, 0);
  const S_TRIGGER_SETTINGS before = g_Parameters.TriggerSettings;
  CTriggerSettings dialog(0);
  dialog.EventList()->setCurrentRow(kPac);
  dialog.EventActiveBox()->click();
  // The ID dialog ends as in the test above, so its change is in the copy, and reject has both
  // this and the armed event to drop.
  vx::test::OnNextModal<CIDSelection>([](CIDSelection* d) { d->OnSetAll(); });
  dialog.SidButton()->click();
  dialog.reject();
  EXPECT_EQ(std::memcmp(&before, &g_Parameters.TriggerSettings, sizeof before), 0);
}

}  // namespace
