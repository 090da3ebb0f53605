// The common status bar on the engine's state: what every open bar shows,
// the refreshers' rules, the click actions and the accessible panes.
#include "common/common_status_bar.h"

#include <QAccessible>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <future>
#include <memory>
#include <thread>

#include "common/status_pane.h"
#include "main/status_bar_setup.h"
#include "ui/main/status_fixture.h"

namespace vx::ui {
namespace {

// A test here sets a global, tells the one CStatusIndicators instance to refresh an indicator, and
// reads the drawn result back with Look(). Setting the global alone leaves the bar as it was. Icon
// 187 is the neutral picture of panes 1 to 11, so a return to 187 means that an indicator is quiet
// again.
class CommonStatusBarTest : public StatusGlobalsTest {};

// Pane 0 is the exception on an idle bar: it offers an action, so it has its own icon and a tip.
// The others have no tip while neutral, which is why their accessible name has to come from
// elsewhere.
TEST_F(CommonStatusBarTest, IdleBarShowsConnectIconAndNeutralPanes) {
  CCommonStatusBar bar;
  EXPECT_EQ(bar.Look(0).icon, 186);
  EXPECT_EQ(bar.Pane(0)->toolTip(), "Click on icon to connect the analyzer with the network [F2]");
  for (int pane = 1; pane <= 11; ++pane) {
    EXPECT_EQ(bar.Look(pane).icon, 187) << pane;
    EXPECT_TRUE(bar.Pane(pane)->toolTip().isEmpty()) << pane;
  }
  EXPECT_TRUE(bar.Look(kNodeCountPane).text.isEmpty());
  EXPECT_GE(bar.minimumHeight(), 20);
  EXPECT_EQ(bar.Pane(0)->width(), 22);
}

TEST_F(CommonStatusBarTest, RefresherRedrawsEveryOpenBar) {
  CCommonStatusBar a;
  CCommonStatusBar b;
  CStatusIndicators& hub = CStatusIndicators::Instance();
  g_bReconSeen = 1;
  // One call to the hub has to reach both bars; neither is told directly.
  hub.UpdateIndicator(3);
  EXPECT_EQ(a.Look(3).icon, 261);
  EXPECT_EQ(b.Look(3).icon, 261);
}

// Indicator 1 depends on two globals, g_NetStatus and g_nActiveNodes, and a refresh is skipped
// only if both are as last drawn. The redraw count goes 1 (status 2), 1 (same again), 2 (nine
// nodes), 3 (forced).
TEST_F(CommonStatusBarTest, IndicatorOneRedrawsWhenOnlyTheNodeCountChanged) {
  CCommonStatusBar bar;
  CStatusIndicators& hub = CStatusIndicators::Instance();
  QSignalSpy redrawn(&hub, &CStatusIndicators::indicatorRedrawn);
  g_NetStatus = 2;
  hub.UpdateIndicator(1);
  ASSERT_EQ(redrawn.count(), 1);
  hub.UpdateIndicator(1);
  EXPECT_EQ(redrawn.count(), 1) << "nothing changed, not forced";
  // The net status stays 2, so the count is the only difference. If it were left out of the
  // comparison, the node text would keep an old number.
  g_nActiveNodes = 9;
  hub.UpdateIndicator(1);
  EXPECT_EQ(redrawn.count(), 2);
  EXPECT_EQ(bar.Look(kNodeCountPane).text, " 9 node(s) in network");
  hub.UpdateIndicator(1, true);
  EXPECT_EQ(redrawn.count(), 3) << "forced";
}

// The message names no pane, so the hub has to find the changed indicators by itself. Two flags
// are set, so exactly two redraws come, in pane order: 2, then 5.
TEST_F(CommonStatusBarTest, IndicatorsUpdateMessageRedrawsChangedFlagsOnly) {
  CCommonStatusBar bar;
  CStatusIndicators& hub = CStatusIndicators::Instance();
  QSignalSpy redrawn(&hub, &CStatusIndicators::indicatorRedrawn);
  g_bTimeoutSeen = 1;
  g_bFpgaErrorSeen = 1;
  EXPECT_TRUE(hub.OnPost(vx::WM_INDICATORS_UPDATE));
  ASSERT_EQ(redrawn.count(), 2);
  EXPECT_EQ(redrawn.at(0).at(0).toInt(), 2);
  EXPECT_EQ(redrawn.at(1).at(0).toInt(), 5);
  EXPECT_EQ(bar.Look(2).icon, 262);
  EXPECT_EQ(bar.Look(5).icon, 208);
}

TEST_F(CommonStatusBarTest, NoticeFromAnotherThreadIsQueuedToTheGuiThread) {
  CCommonStatusBar bar;
  g_bDataOverflowSeen = 1;
  // The worker has ended before the first check, so the notice has surely been given. This thread
  // has run no events since, so a changed icon at that point would mean that the worker touched
  // the widget itself.
  std::thread worker([] { CStatusIndicators::Instance().OnNotice(vx::WindowNotice::Indicator, 4); });
  worker.join();
  EXPECT_EQ(bar.Look(4).icon, 187) << "not drawn on the worker";
  // This macro runs the event loop while it waits, which lets the queued notice be delivered.
  QTRY_COMPARE_WITH_TIMEOUT(bar.Look(4).icon, 193, 5000);
}

TEST_F(CommonStatusBarTest, TimedPaneNeverWaitsForTheBlockSection) {
  CCommonStatusBar bar;
  g_Parameters.RecordToFile = 1;
  g_RecordTimedRecording.TimedActive = 1;
  g_RecordTimedRecording.TimedState = 2;
  CStatusIndicators::Instance().UpdateIndicator(6);
  ASSERT_EQ(bar.Look(6).icon, 255);
  // The data fetch thread holds the block section and moves the state on.
  std::promise<void> locked;
  std::promise<void> release;
  std::thread fetch([&] {
    // The lock is held from before the state changes until the main thread releases it. The
    // promise is fulfilled after both steps, so the refresh below is certain to meet a taken lock
    // and a newer state, 3 instead of 2.
    std::lock_guard lock(ParamsMutex());
    g_RecordTimedRecording.TimedState = 3;
    locked.set_value();
    release.get_future().wait();
  });
  locked.get_future().wait();
  // A refresher that waited for the lock would hang the test here, as this same thread gives the
  // release only afterwards. It has to go on with its copy of state 2, icon 255; the refresh after
  // the join then picks up state 3, icon 256.
  CStatusIndicators::Instance().UpdateIndicator(6);
  EXPECT_EQ(bar.Look(6).icon, 255) << "the last copy, without waiting";
  release.set_value();
  fetch.join();
  CStatusIndicators::Instance().UpdateIndicator(6);
  EXPECT_EQ(bar.Look(6).icon, 256);
}

TEST_F(CommonStatusBarTest, ClickOnNetStatusAcknowledgesErrorStatesOnly) {
  CCommonStatusBar bar;
  // States 1 and 2 are no errors, so a click must leave them; state 4 is one and goes back to 0.
  for (uint32_t kept : {1u, 2u}) {
    g_NetStatus = kept;
    bar.ClickPane(1);
    EXPECT_EQ(g_NetStatus.load(), kept);
  }
  g_NetStatus = 4;
  CStatusIndicators::Instance().UpdateIndicator(1);
  ASSERT_EQ(bar.Look(1).icon, 192);
  // The click redraws the pane as well as clearing the state: no refresh is asked for between the
  // click and the icon check.
  bar.ClickPane(1);
  EXPECT_EQ(g_NetStatus.load(), 0u);
  EXPECT_EQ(bar.Look(1).icon, 187);
}

TEST_F(CommonStatusBarTest, ClicksAcknowledgeTheStickyIndicators) {
  CCommonStatusBar bar;
  // The order matters: entry i belongs to pane 2 + i, so the timeout flag goes with pane 2 and the
  // FPGA error flag with pane 5.
  std::atomic<uint32_t>* flags[] = {&g_bTimeoutSeen, &g_bReconSeen, &g_bDataOverflowSeen, &g_bFpgaErrorSeen};
  for (int i = 0; i < 4; ++i) {
    const int pane = 2 + i;
    flags[i]->store(1);
    CStatusIndicators::Instance().UpdateIndicator(pane);
    // Without this check a pane that never left the neutral icon would pass the checks after the
    // click.
    ASSERT_NE(bar.Look(pane).icon, 187) << pane;
    // A real left-button click on the pane.
    QTest::mouseClick(bar.Pane(pane), Qt::LeftButton);
    EXPECT_EQ(flags[i]->load(), 0u) << pane;
    EXPECT_EQ(bar.Look(pane).icon, 187) << pane;
  }
}

TEST_F(CommonStatusBarTest, ClickOnConnectionPaneAsksTheWindow) {
  QWidget window;
  // The window owns the bar, and it is also what the signal has to carry, so that the receiver
  // knows which window asked. The hub repeats the request for listeners that don't know the single
  // bars.
  auto* bar = new CCommonStatusBar(&window);
  QSignalSpy asked(bar, &CCommonStatusBar::connectDisconnectRequested);
  QSignalSpy hubAsked(&CStatusIndicators::Instance(), &CStatusIndicators::connectDisconnectRequested);
  bar->ClickPane(0);
  ASSERT_EQ(asked.count(), 1);
  EXPECT_EQ(asked.at(0).at(0).value<QWidget*>(), &window);
  EXPECT_EQ(hubAsked.count(), 1);
}

TEST_F(CommonStatusBarTest, TriggerClickAcknowledgesThenOpensTheDialogWhenIdleOnline) {
  CCommonStatusBar bar;
  QSignalSpy dialog(&bar, &CCommonStatusBar::triggerSettingsRequested);
  g_Parameters.TriggerSettings.TriggerActive = 1;
  g_Parameters.TriggerSettings.TriggerTarget = 0;
  g_Parameters.RecordToFile = 1;
  g_bTriggerOccurred = 1;
  CStatusIndicators::Instance().UpdateIndicator(7);
  ASSERT_EQ(bar.Look(7).icon, 228);
  // One click does two things here: it clears the flag, taking the icon from 228 to 227, and it
  // opens the dialog, since the program is idle and not in simulation mode.
  bar.ClickPane(7);
  EXPECT_EQ(g_bTriggerOccurred.load(), 0u);
  EXPECT_EQ(bar.Look(7).icon, 227);
  EXPECT_EQ(dialog.count(), 1);

  g_ConnectState = RUN_ONLINE;
  bar.ClickPane(7);
  EXPECT_EQ(dialog.count(), 1) << "no dialog during a run";
  // Back to idle first, so that the simulation mode is the only thing left to stop the dialog.
  g_ConnectState = RUN_IDLE;
  g_Parameters.OperatingMode = MODE_SIMULATION;
  bar.ClickPane(7);
  EXPECT_EQ(dialog.count(), 1) << "no dialog in simulation mode";
}

// Three clicks give one dialog: the first comes while timed recording is off, the second meets
// both conditions, and the third comes during a run.
TEST_F(CommonStatusBarTest, TimedRecordingClickOpensTheDialogWhenActiveIdleOnline) {
  CCommonStatusBar bar;
  QSignalSpy dialog(&bar, &CCommonStatusBar::recordTimeSettingsRequested);
  bar.ClickPane(6);
  EXPECT_EQ(dialog.count(), 0) << "timed recording not active";
  g_RecordTimedRecording.TimedActive = 1;
  bar.ClickPane(6);
  EXPECT_EQ(dialog.count(), 1);
  g_ConnectState = RUN_ONLINE;
  bar.ClickPane(6);
  EXPECT_EQ(dialog.count(), 1);
}

TEST_F(CommonStatusBarTest, AlarmClickAsksForTheResetOnlyWhileTheOutputIsOn) {
  CCommonStatusBar bar;
  bar.ClickPane(8);
  EXPECT_EQ(g_bAlarmResetRequest.load(), 0u);
  // There is no refresh between this line and the click, so the click has to go by the present
  // value of the flag and not by what the pane last showed.
  g_AlarmOutputActive = 1;
  bar.ClickPane(8);
  EXPECT_EQ(g_bAlarmResetRequest.load(), 1u);
}

TEST_F(CommonStatusBarTest, MonitorTimedRecordingClick) {
  CCommonStatusBar bar;
  QSignalSpy dialog(&bar, &CCommonStatusBar::apeTimedRecordingRequested);
  bar.ClickPane(11);
  EXPECT_EQ(dialog.count(), 0);
  // This is a setting of its own, apart from the g_RecordTimedRecording that pane 6 goes by.
  g_Parameters.ApeTimedRecording.TimedActive = 1;
  bar.ClickPane(11);
  EXPECT_EQ(dialog.count(), 1);
}

TEST_F(CommonStatusBarTest, QuietPanesDoNothing) {
  CCommonStatusBar bar;
  QSignalSpy a(&bar, &CCommonStatusBar::connectDisconnectRequested);
  QSignalSpy b(&bar, &CCommonStatusBar::apeTimedRecordingRequested);
  for (int pane : {9, 10, 12}) bar.ClickPane(pane);
  EXPECT_EQ(a.count() + b.count(), 0);
}

TEST_F(CommonStatusBarTest, EveryPaneIsAnAccessibleChildNamedByItsTip) {
  QAccessible::setActive(true);
  CCommonStatusBar bar;
  bar.show();
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&bar);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::StatusBar);
  ASSERT_EQ(iface->childCount(), kStatusPaneCount);
  QAccessibleInterface* connect = iface->child(0);
  EXPECT_EQ(connect->role(), QAccessible::Button);
  EXPECT_EQ(connect->text(QAccessible::Name), "Click on icon to connect the analyzer with the network [F2]");
  // Pane 3 is idle and has no tip, so its name falls back to the pane name; without that a screen
  // reader would find nothing to say.
  EXPECT_EQ(iface->child(3)->text(QAccessible::Name), "RECON") << "a neutral pane is named by its pane name";
  ASSERT_NE(connect->actionInterface(), nullptr);
  QSignalSpy asked(&bar, &CCommonStatusBar::connectDisconnectRequested);
  // The press action of assistive tools has to end in the same request as a mouse click.
  connect->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(asked.count(), 1);
  QAccessible::setActive(false);
}

TEST_F(CommonStatusBarTest, LoadBarsShowTheHighestLoadSinceTheLastRefresh) {
  QProgressBar current;
  QProgressBar peak;
  CSramLoadBars bars(&current, &peak);
  CStatusIndicators& hub = CStatusIndicators::Instance();
  // The hub keeps using these bars until told otherwise, and they live on this test's stack, so
  // the last line has to take them back.
  hub.SetLoadBars(&bars);
  EXPECT_EQ(current.maximum(), 255);
  g_SramLoad = 120;
  g_SramPeak = 200;
  EXPECT_TRUE(hub.OnNotice(vx::WindowNotice::SramLoad));
  EXPECT_EQ(current.value(), 120);
  EXPECT_EQ(peak.value(), 200);
  // A refresh takes the load and sets it to zero, so the next one shows the highest value since
  // then. The peak is left standing until ResetPeak() clears it.
  EXPECT_EQ(g_SramLoad.load(), 0);
  bars.ResetPeak();
  EXPECT_EQ(g_SramPeak.load(), 0);
  EXPECT_EQ(peak.value(), 0) << "idle: redrawn at once";
  EXPECT_EQ(current.value(), 0);
  g_ConnectState = RUN_ONLINE;
  g_SramPeak = 90;
  hub.UpdateSramLoad();
  // ResetPeak() redraws at once only when idle. During a run the bar keeps its 90 here, although
  // the reset has been asked for.
  bars.ResetPeak();
  EXPECT_EQ(peak.value(), 90) << "during a run the next refresh shows it";
  hub.SetLoadBars(nullptr);
}

TEST_F(CommonStatusBarTest, AttachedToAWindowWithItsLoadBars) {
  QWidget window;
  auto* area = new QWidget(&window);
  auto* current = new QProgressBar(&window);
  auto* peak = new QProgressBar(&window);
  auto* reset = new QPushButton("Reset", &window);
  CCommonStatusBar* bar = AttachStatusBar(area);
  ASSERT_NE(area->layout(), nullptr);
  EXPECT_EQ(area->layout()->indexOf(bar), 0);
  EXPECT_FALSE(bar->whatsThis().isEmpty());
  AttachLoadBars(current, peak, reset);
  g_SramLoad = 40;
  g_SramPeak = 77;
  // The posted message leads to the same refresh as the notice, now for the bars that
  // AttachLoadBars() made known to the hub.
  CStatusIndicators::Instance().OnPost(vx::WM_SRAM_LOAD_UPDATE);
  EXPECT_EQ(current->value(), 40);
  EXPECT_EQ(peak->value(), 77);
  // The button was wired by AttachLoadBars(). The program is idle, so the bar drops from 77 to 0
  // without another refresh.
  reset->click();
  EXPECT_EQ(peak->value(), 0);
}

}  // namespace
}  // namespace vx::ui
