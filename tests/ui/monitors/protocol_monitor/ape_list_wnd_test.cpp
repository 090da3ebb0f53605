/*
 * Drives the protocol monitor window through its toolbar actions, keys and public methods, and
 * compares the table model, the element ring, the global settings and the emitted signals with
 * what each step should leave behind. A test makes a ring, opens the window on it and stores
 * elements directly into the ring in place of a fetch thread. The window picks up ring changes
 * with a delay, so Settle comes between a store, a stop or a paging step and the checks on rows.
 * Settings, the recording flag and the trigger flag are globals shared with the window, and Start
 * empties the ring, so elements meant to be seen are stored after it.
 */
#include "monitors/protocol_monitor/ape_list_wnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

#include "ui/monitors/protocol_monitor/ape_test_support.h"
#include "ui/monitors/protocol_monitor/ape_wnd_fixture.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "settings/settings_changes.h"
#include "monitors/protocol_monitor/ape_list_view.h"
#include "monitors/protocol_monitor/ape_string_ids.h"

namespace vx::ui {
namespace {

namespace ids = ape_ids;

class ApeListWndTest : public test::ApeWndFixture {
 protected:
  void Open(ApeRing& ring) { OpenWindow(&ring); }
  // The qualified name is needed: this overload hides the base's Settle, so a plain Settle(40)
  // would not compile.
  void Settle() { ApeWndFixture::Settle(40); }
  // A recording as the fetch thread makes it: Start, elements, Stop.
  void Record(ApeRing& ring, uint32_t n, bool ringMode = true) {
    // The action is a toggle. Starting empties the ring, so the elements have to be stored after
    // this line, not before.
    wnd_->Action(ape_ids::kCmdStartStop)->trigger();
    test::StorePacs(ring, n, 1'000'000, ringMode);
    Settle();
    // With ringMode false the writer clears the flag itself once the ring is full. Another trigger
    // would then start a new recording and discard what was just stored, hence the test of the
    // flag.
    if (g_bApeRecording.load()) wnd_->Action(ape_ids::kCmdStartStop)->trigger();
    Settle();
  }
  // Row 0 must hold an element, since the result is dereferenced without a check. The number
  // counts from the oldest element and is not the slot in the ring.
  uint64_t FirstNumber() { return *Model().NumberAt(0); }
};

TEST_F(ApeListWndTest, ToolbarHasItsEntriesNamedForKeyboardAndAssistiveUse) {
  ApeRing& ring = MakeRing(100);
  Open(ring);
  auto* bar = wnd_->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  // actions() also returns the separators, so this number changes with an added separator as well
  // as with an added button.
  EXPECT_EQ(bar->actions().size(), 39);
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a));
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->accessibleName().isEmpty());
    EXPECT_EQ(b->toolTip(), a->toolTip());
  }
  EXPECT_EQ(wnd_->Action(ids::kCmdStartStop)->toolTip(), "Start/stop recording [F8]");
  EXPECT_EQ(wnd_->findChild<QPushButton*>("PageBack")->accessibleName(), "<<");
}

TEST_F(ApeListWndTest, EveryControlHasANameAndTheKeysWork) {
  ApeRing& ring = MakeRing(100);
  Open(ring);
  for (QWidget* w : wnd_->findChildren<QWidget*>()) {
    // isVisibleTo asks whether the control would show if the window did. isVisible() is false for
    // every child of a window that is not on screen, and the loop would then check nothing.
    if (!w->isVisibleTo(wnd_.get())) continue;
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QSlider*>(w) || qobject_cast<QTableView*>(w)) {
      SCOPED_TRACE(w->metaObject()->className());
      // A button may go by its own text in place of an accessible name. A slider or table has no
      // such text and must carry the name.
      EXPECT_FALSE(w->accessibleName().isEmpty() && (!qobject_cast<QAbstractButton*>(w) ||
                                                     qobject_cast<QAbstractButton*>(w)->text().isEmpty()));
      EXPECT_NE(w->focusPolicy(), Qt::NoFocus);
    }
  }
  wnd_->show();
  wnd_->activateWindow();
  // Shortcuts only fire in the active window, so the key presses below would have no effect before
  // this wait succeeds.
  ASSERT_TRUE(QTest::qWaitForWindowActive(wnd_.get()));
  QTest::keyClick(wnd_.get(), Qt::Key_F8);
  EXPECT_EQ(g_bApeRecording.load(), 1u);
  QTest::keyClick(wnd_.get(), Qt::Key_F8);
  EXPECT_EQ(g_bApeRecording.load(), 0u);
  QSignalSpy connect(wnd_.get(), &CAPEListWnd::connectDisconnectRequested);
  // F2 only has to emit the request. The spy counts it without anything being connected to carry
  // it out.
  QTest::keyClick(wnd_.get(), Qt::Key_F2);
  EXPECT_EQ(connect.count(), 1);
}

TEST_F(ApeListWndTest, ARecordingFilterChangedOverAnEmptyRingEnablesItsViewButtons) {
  g_Parameters.ApeRecordFilter = APE_TYPE_PAC;
  ApeRing& ring = MakeRing(100);
  Open(ring);
  EXPECT_FALSE(wnd_->Action(ids::kCmdViewAck)->isEnabled());
  // The lambda captures this by reference, so assigning a new value later changes what the next
  // trigger commits.
  uint16_t chosen = APE_TYPE_PAC | APE_TYPE_ACK;
  // The filter sheet stores its choice through the one place, as on OK.
  QObject::connect(wnd_.get(), &CAPEListWnd::recordingFilterRequested, [&] {
    // The connection is direct, so this runs inside trigger() and the checks after it need no
    // Settle.
    ui::CommitSettings(ui::SettingsGroup::Recording, [&](S_PARAMETERS& p) { p.ApeRecordFilter = chosen; });
  });
  wnd_->Action(ids::kCmdRecordingFilter)->trigger();
  EXPECT_EQ(wnd_->RememberedRecordFilter(), APE_TYPE_PAC | APE_TYPE_ACK);
  EXPECT_TRUE(wnd_->Action(ids::kCmdViewAck)->isEnabled());
  // Over recorded elements the view keeps offering what they were recorded with.
  test::StorePacs(ring, 3);
  chosen = APE_TYPE_PAC;
  wnd_->Action(ids::kCmdRecordingFilter)->trigger();
  // The ring now holds three elements, so the remembered filter keeps ACK although the setting has
  // just been reduced to PAC.
  EXPECT_EQ(wnd_->RememberedRecordFilter(), APE_TYPE_PAC | APE_TYPE_ACK);
}

TEST_F(ApeListWndTest, StartDiscardsTheOldContentsAndStopRebuilds) {
  ApeRing& ring = MakeRing(1000);
  g_Parameters.ApeRecordFilter = APE_TYPE_PAC | APE_TYPE_ITT;
  Open(ring);
  Record(ring, 20);
  // 20 elements and the end-of-buffer row.
  ASSERT_EQ(Model().rowCount(), 21);
  wnd_->Action(ids::kCmdStartStop)->trigger();
  EXPECT_EQ(g_bApeRecording.load(), 1u);
  // Checked without a Settle: the ring has to be empty by the time trigger() returns, or elements
  // of two recordings could mix.
  EXPECT_EQ(ring.Count(), 0u);
  EXPECT_TRUE(wnd_->Action(ids::kCmdStartStop)->isChecked());
  EXPECT_FALSE(wnd_->Action(ids::kCmdClear)->isEnabled());
  // Types that are not recorded cannot be shown.
  EXPECT_TRUE(wnd_->Action(ids::kCmdViewPac)->isEnabled());
  EXPECT_FALSE(wnd_->Action(ids::kCmdViewAck)->isEnabled());
  test::StorePacs(ring, 5, 7'000'000, false);
  Settle();
  // A lower bound only, because the test leaves open whether the end-of-buffer row is there while
  // recording still runs.
  ASSERT_GE(Model().rowCount(), 5);
  EXPECT_EQ(FirstNumber(), 0u);
  wnd_->Action(ids::kCmdStartStop)->trigger();
  EXPECT_EQ(g_bApeRecording.load(), 0u);
  EXPECT_TRUE(wnd_->Action(ids::kCmdClear)->isEnabled());
  Settle();
  EXPECT_EQ(Model().rowCount(), 6);  // five rows and the end-of-buffer row
}

TEST_F(ApeListWndTest, StartAndClearReArmTheMonitorsTrigger) {
  ApeRing& ring = MakeRing(100);
  g_Parameters.TriggerSettings.TriggerTarget = 1;
  // Set as if the trigger had already fired, so that Start has something to reset.
  g_bTriggerOccurred.store(1);
  Open(ring);
  wnd_->Action(ids::kCmdStartStop)->trigger();
  EXPECT_TRUE(ring.TriggerRearmPending());
  EXPECT_EQ(g_bTriggerOccurred.load(), 0u);
  wnd_->Action(ids::kCmdStartStop)->trigger();
  // A fresh ring for the second half: a pending re-arm found on it can only come from Clear, not
  // from the Start above.
  ApeRing& other = MakeRing(100);
  g_Parameters.TriggerSettings.TriggerTarget = 1;
  wnd_.reset();
  Open(other);
  wnd_->Action(ids::kCmdClear)->trigger();
  EXPECT_TRUE(other.TriggerRearmPending());
  // The flag is global, so it is put back for the tests that follow.
  g_bTriggerOccurred.store(0);
}

TEST_F(ApeListWndTest, RecordModesWithCounts) {
  ApeRing& ring = MakeRing(50);
  Open(ring);
  wnd_->Action(ids::kCmdStopWhenFull)->trigger();
  // Mode 0 stops at a full ring and mode 1 overwrites the oldest elements. Both buttons write this
  // one setting.
  EXPECT_EQ(g_Parameters.ApeRecordMode, 0u);
  EXPECT_TRUE(wnd_->Action(ids::kCmdStopWhenFull)->isChecked());
  wnd_->Action(ids::kCmdStartStop)->trigger();
  test::StorePacs(ring, 80, 1'000'000, false);  // the writer stops at a full ring
  EXPECT_EQ(ring.Count(), 50u);
  EXPECT_EQ(g_bApeRecording.load(), 0u);
  // The writer, not the window, ended the recording. The window needs this time to notice the
  // cleared flag, rebuild its rows and release the Start button.
  Settle();
  EXPECT_EQ(Model().rowCount(), 51);
  EXPECT_FALSE(wnd_->Action(ids::kCmdStartStop)->isChecked());  // the toolbar followed the writer

  wnd_->Action(ids::kCmdRingBuffer)->trigger();
  EXPECT_EQ(g_Parameters.ApeRecordMode, 1u);
  wnd_->Action(ids::kCmdStartStop)->trigger();
  // 80 elements go through 50 slots, so 30 old ones are overwritten. The count stays at 50 and the
  // recording goes on.
  test::StorePacs(ring, 80, 2'000'000, true);
  EXPECT_EQ(ring.Count(), 50u);
  EXPECT_EQ(g_bApeRecording.load(), 1u);
  // The record mode cannot be changed during a recording.
  EXPECT_FALSE(wnd_->Action(ids::kCmdRingBuffer)->isEnabled());
  wnd_->Action(ids::kCmdStartStop)->trigger();
}

TEST_F(ApeListWndTest, PagingOnAWrappedRingCountsFromTheOldestElement) {
  ApeRing& ring = MakeRing(100);
  g_Parameters.ApeMaxViewElements = 30;
  Open(ring);
  Record(ring, 250);  // oldest element at index 50
  // 250 elements in 100 slots end at slot 49, so slot 50 is the next to be overwritten and holds
  // the oldest. Number 0 therefore lies at index 50, and number 30 at index 80.
  ASSERT_EQ(Model().RowAt(0)->index, 50u);
  EXPECT_EQ(FirstNumber(), 0u);
  // Exactly a page, without an end-of-buffer row, because the page stops well before the last
  // element.
  EXPECT_EQ(Model().rowCount(), 30);
  wnd_->findChild<QPushButton*>("PageForward")->click();
  Settle();
  EXPECT_EQ(FirstNumber(), 30u);
  EXPECT_EQ(Model().RowAt(0)->index, 80u);
  wnd_->OnPageForward();
  Settle();
  wnd_->OnPageForward();
  Settle();
  EXPECT_EQ(FirstNumber(), 90u);  // 90 + 30 passes the end: stays
  wnd_->OnPageForward();
  Settle();
  EXPECT_EQ(FirstNumber(), 90u);
  wnd_->findChild<QPushButton*>("PageBack")->click();
  Settle();
  EXPECT_EQ(FirstNumber(), 60u);
  // Two steps without a Settle between them must both count: 60 to 30, then 30 to 0.
  wnd_->OnPageBack();
  wnd_->OnPageBack();
  Settle();
  EXPECT_EQ(FirstNumber(), 0u);
  wnd_->OnPageBack();  // on the first page: nothing
  Settle();
  EXPECT_EQ(FirstNumber(), 0u);
}

TEST_F(ApeListWndTest, QuickSearchFindsTheNextOfTheSameTypeInAWrappedRing) {
  ApeRing& ring = MakeRing(100);
  g_Parameters.ApeMaxViewElements = 30;
  Open(ring);
  QSignalSpy informed(wnd_.get(), &CAPEListWnd::informed);
  wnd_->Action(ids::kCmdStartStop)->trigger();
  // 150 elements in 100 slots: the oldest is element 50; ITTs at positions 5 and 95.
  for (uint32_t k = 0; k < 150; ++k) {
    // Element 55 gets number 55 - 50 = 5 and stays in slot 55. Element 145 gets number 95 and
    // lands in slot 45, so the way from one to the other crosses from slot 99 to slot 0.
    const uint16_t type = (k == 55 || k == 145) ? APE_TYPE_ITT : APE_TYPE_PAC;
    ring.Store(test::Element(type, 1, 2, 1'000'000 + k), nullptr, true);
  }
  wnd_->Action(ids::kCmdStartStop)->trigger();
  Settle();
  ASSERT_EQ(FirstNumber(), 0u);
  ASSERT_EQ(Model().RowAt(0)->index, 50u);

  // With no row selected there is no type to search for, so the window only emits a message.
  wnd_->Action(ids::kCmdSearchNext)->trigger();
  ASSERT_EQ(informed.count(), 1);
  EXPECT_EQ(informed[0][0].toString(), "First of all highlight an element");

  // The selected row supplies the type for the searches below. Row 5 is the first ITT.
  wnd_->View()->SelectRow(5);
  wnd_->Action(ids::kCmdSearchNext)->trigger();  // F3: the ITT at position 95 lies beyond the page
  Settle();
  auto sel = wnd_->View()->GetSelectedElement();
  ASSERT_TRUE(sel.has_value());
  EXPECT_EQ(sel->number, 95u);
  // The page is placed so that ten rows stand above the hit: 95 - 10 = 85.
  EXPECT_EQ(FirstNumber(), 85u);

  wnd_->Action(ids::kCmdSearchNext)->trigger();  // none after it
  EXPECT_EQ(informed.count(), 2);
  EXPECT_EQ(informed[1][0].toString(), "Search element not found");

  wnd_->Action(ids::kCmdSearchPrevious)->trigger();  // back to position 5: the page starts at the oldest
  Settle();
  sel = wnd_->View()->GetSelectedElement();
  ASSERT_TRUE(sel.has_value());
  EXPECT_EQ(sel->number, 5u);
  // Ten rows above number 5 would be -5, so the page start is held at 0.
  EXPECT_EQ(FirstNumber(), 0u);
}

TEST_F(ApeListWndTest, NodeIdButtonsChangeTheShownFormat) {
  ApeRing& ring = MakeRing(100);
  Open(ring);
  Record(ring, 20);
  const int sender = Model().ColumnOf(ApeColumn::Sender);
  // Row 10 has sender 11, which reads differently in decimal and in hex (0x0b), so a format that
  // failed to change would be noticed.
  EXPECT_EQ(Model().data(Model().index(10, sender), Qt::DisplayRole).toString(), "11");
  wnd_->Action(ids::kCmdNodeIdHex)->trigger();
  EXPECT_EQ(Model().data(Model().index(10, sender), Qt::DisplayRole).toString(), "0x0b");
  EXPECT_TRUE(wnd_->Action(ids::kCmdNodeIdHex)->isChecked());
  EXPECT_FALSE(wnd_->Action(ids::kCmdNodeIdDecimal)->isChecked());
}

TEST_F(ApeListWndTest, StatusPanesShowFiltersAndTimedRecording) {
  ApeRing& ring = MakeRing(100);
  g_Parameters.PacFilterActive = 1;
  // The live record is a global too. The checks before it is put back are all EXPECTs, which do
  // not end the test, so the restore is reached even when one of them fails.
  const S_TIMED_RECORDING saved = g_ApeTimedRecordingLive;
  g_ApeTimedRecordingLive = {};
  g_ApeTimedRecordingLive.TimedActive = 1;
  g_ApeTimedRecordingLive.TimedState = 2;
  g_ApeTimedRecordingLive.TimedFromEnabled = 1;
  g_ApeTimedRecordingLive.TimedFromTime = 1'700'000'000;
  // The panes are filled on opening, so the settings above have to be in place first. Later
  // changes are brought in by UpdateStatusIcons.
  Open(ring);
  EXPECT_EQ(wnd_->PaneText(9), "individual PAC-Filter active");
  EXPECT_EQ(wnd_->PaneText(10), "");
  EXPECT_TRUE(wnd_->PaneText(11).startsWith("timed recording (protocol monitor) prepared ("));
  // Only the start time is enabled, so the end of the range is shown as a question mark.
  EXPECT_TRUE(wnd_->PaneText(11).endsWith(" - ?)"));
  g_ApeTimedRecordingLive = saved;
  g_Parameters.TriggerSettings.TriggerTarget = 1;
  g_Parameters.TriggerSettings.TriggerActive = 1;
  wnd_->UpdateStatusIcons();
  EXPECT_EQ(wnd_->PaneText(7), "Protocol monitor trigger-mode active");
  g_bTriggerOccurred.store(1);
  wnd_->UpdateStatusIcons();
  EXPECT_EQ(wnd_->PaneText(7), "Protocol monitor trigger-mode active (triggered)");
  g_bTriggerOccurred.store(0);
}

}  // namespace
}  // namespace vx::ui

namespace vx::ui {
namespace {

TEST_F(ApeListWndTest, TimeMarkGivesSignedDifferencesToItsRow) {
  ApeRing& ring = MakeRing(100);
  Open(ring);
  Record(ring, 20);  // elements 1000 ticks (50 us) apart
  wnd_->View()->SetTimeMark(5);
  EXPECT_EQ(wnd_->View()->TimeMarkNumber(), 5u);
  // Element 2 lies three elements before the mark, 3 x 50 us = 150 us earlier. Element 7 lies 100
  // us after it.
  const QString before = wnd_->View()->TimeMarkText(2);
  const QString after = wnd_->View()->TimeMarkText(7);
  EXPECT_TRUE(before.startsWith("-")) << before.toStdString();
  EXPECT_TRUE(after.startsWith("+")) << after.toStdString();
  EXPECT_TRUE(before.endsWith(" (Ref=5)"));
}

TEST_F(ApeListWndTest, TheTimeStampColumnHoldsAWholeTimeStampWithOrWithoutItsDate) {
  ApeRing& ring = MakeRing(100);
  for (const bool withDate : {false, true}) {
    SCOPED_TRACE(withDate);
    g_Parameters.ApeShowTimestamp = 1;
    g_Parameters.ApeTimestampWithDate = withDate ? 1 : 0;
    Open(ring);
    Record(ring, 3);
    const int col = Model().ColumnOf(ApeColumn::Timestamp);
    ASSERT_GE(col, 0);
    const QString stamp = Model().data(Model().index(0, col), Qt::DisplayRole).toString();
    // The T stands between date and time in an ISO time stamp, so it may appear only when the date
    // is shown.
    EXPECT_EQ(stamp.contains('T'), withDate);
    // The list draws a cell's text 6 pixels in from each side.
    EXPECT_GE(wnd_->View()->columnWidth(col), wnd_->View()->fontMetrics().horizontalAdvance(stamp) + 12);
  }
}

TEST_F(ApeListWndTest, ASynchronisedElementHiddenByTheViewFilterIsReportedOnce) {
  ApeRing& ring = MakeRing(100);
  Open(ring);
  Record(ring, 30);  // PACs only
  // Changed after the recording: the ring still holds 30 PACs, but none of them passes the view
  // filter.
  g_Parameters.ApeViewFilter = APE_TYPE_ACK;
  wnd_->RefreshView(3);
  Settle();
  ASSERT_EQ(Model().rowCount(), 1);  // the end-of-buffer row
  QSignalSpy told(wnd_.get(), &CAPEListWnd::informed);
  wnd_->SelectAndShow(15, 5);
  Settle();
  // The report may arrive through queued events. Two rounds are run so that a repeated report
  // would also be counted below.
  QCoreApplication::processEvents();
  Settle();
  QCoreApplication::processEvents();
  ASSERT_EQ(told.count(), 1);
  EXPECT_EQ(told[0][0].toString(), "Synchronized item not visible");
  EXPECT_EQ(told[0][1].toString(), "Warning");
  EXPECT_FALSE(wnd_->View()->GetSelectedElement().has_value());
}

TEST_F(ApeListWndTest, InANarrowWindowHelpIsBehindANamedToolbarButton) {
  ApeRing& ring = MakeRing(100);
  Open(ring);
  wnd_->resize(700, 500);
  wnd_->show();
  // Which buttons fit is settled only once the window is laid out on screen, so the visibility
  // checks have to wait for that.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd_.get()));
  auto* bar = wnd_->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  auto* help = qobject_cast<QToolButton*>(bar->widgetForAction(wnd_->Action(ids::kCmdHelp)));
  ASSERT_NE(help, nullptr);
  ASSERT_FALSE(help->isVisible());  // it does not fit
  QToolButton* more = nullptr;
  // The overflow button belongs to the bar and not to an action, so it is looked up by its
  // accessible name among the visible buttons.
  for (auto* b : bar->findChildren<QToolButton*>())
    if (b->isVisible() && b->accessibleName() == "More buttons") more = b;
  ASSERT_NE(more, nullptr);
  EXPECT_NE(more->focusPolicy(), Qt::NoFocus);
  // toggle() emits toggled but not clicked, so the hidden part has to open on the change of state
  // alone.
  more->toggle();  // an assistive tool's "Toggle"
  // The bar may unfold over several events. The wait ends as soon as the button shows and fails at
  // its timeout.
  EXPECT_TRUE(QTest::qWaitFor([&] { return help->isVisible(); }));
  QSignalSpy asked(wnd_.get(), &CAPEListWnd::helpRequested);
  help->click();
  EXPECT_EQ(asked.count(), 1);
  // Clicks close and open it as before.
  more->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !help->isVisible(); }));
  more->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return help->isVisible(); }));
  QCoreApplication::processEvents();  // nothing queued undoes the click
  EXPECT_TRUE(help->isVisible());
}

}  // namespace
}  // namespace vx::ui
