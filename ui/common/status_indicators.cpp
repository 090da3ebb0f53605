// The indicator refreshers and the load bars.
#include "common/status_indicators.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QThread>
#include <mutex>

#include "common/common_status_bar.h"
#include "core/run_state.h"
#include "network/status_indicators.h"

namespace vx::ui {

namespace {
constexpr int kPollMs = 500;
constexpr int kLoadRange = 255;
}  // namespace

// ---------------------------------------------------------------------------
// Load bars

CSramLoadBars::CSramLoadBars(QProgressBar* current, QProgressBar* peak, QObject* parent)
    : QObject(parent), current_(current), peak_(peak) {
  for (QProgressBar* bar : {current, peak}) {
    if (!bar) continue;
    bar->setRange(0, kLoadRange);
    bar->setTextVisible(false);
  }
}

void CSramLoadBars::Update() {
  // One exchange both takes the highest load and starts the next interval; with a separate load
  // and store, a value written between the two would be lost.
  const int load = g_SramLoad.exchange(0);
  if (current_) current_->setValue(load);
  if (peak_) peak_->setValue(g_SramPeak.load());
}

void CSramLoadBars::ResetPeak() {
  g_SramPeak.store(0);
  if (g_ConnectState.load() == RUN_IDLE) Update();
}

// ---------------------------------------------------------------------------
// The hub

CStatusIndicators& CStatusIndicators::Instance() {
  // Lives as long as the application object (a new one in a later test gets a new hub).
  static QPointer<CStatusIndicators> hub;
  // The first call belongs on the GUI thread with the application object present: a QObject lives
  // in the thread that creates it, and OnGuiThread compares against that thread.
  if (!hub) hub = new CStatusIndicators(QCoreApplication::instance());
  return *hub;
}

CStatusIndicators::CStatusIndicators(QObject* parent) : QObject(parent) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &CStatusIndicators::Poll);
}

bool CStatusIndicators::OnGuiThread() const { return QThread::currentThread() == thread(); }

StatusSnapshot CStatusIndicators::Snapshot() {
  StatusSnapshot s;
  s.connectState = g_ConnectState.load();
  s.netStatus = g_NetStatus.load();
  s.timeoutSeen = g_bTimeoutSeen.load();
  s.reconSeen = g_bReconSeen.load();
  s.dataOverflowSeen = g_bDataOverflowSeen.load();
  s.fpgaErrorSeen = g_bFpgaErrorSeen.load();
  s.activeNodes = g_nActiveNodes.load();
  // The settings are written by this thread only.
  s.operatingMode = g_Parameters.OperatingMode;
  s.recordToFile = g_Parameters.RecordToFile;
  s.toolTipsOn = g_Parameters.ToolTipsOn;
  s.triggerActive = g_Parameters.TriggerSettings.TriggerActive;
  s.triggerTarget = g_Parameters.TriggerSettings.TriggerTarget;
  s.alarmActive = g_Parameters.AlarmSettings.AlarmActive;
  s.triggerOccurred = g_bTriggerOccurred.load();
  s.alarmOutputOn = g_AlarmOutputActive.load();
  // The data fetch thread writes the record file's timed recording inside
  // its block section: never wait for it here.
  std::unique_lock lock(ParamsMutex(), std::try_to_lock);
  if (lock.owns_lock()) lastTimed_ = g_RecordTimedRecording;
  s.recordTimed = lastTimed_;
  return s;
}

void CStatusIndicators::RedrawPane(int pane) {
  // The bars come first, so a slot connected directly to the signal finds them already brought up
  // to date.
  for (CCommonStatusBar* bar : bars_) bar->UpdatePanes(pane);
  emit indicatorRedrawn(pane);
}

void CStatusIndicators::UpdateIndicator(int pane, bool force) {
  if (!OnGuiThread()) {
    // The queued call reads the flags when it runs, not when it was requested, so several unforced
    // requests for one change of panes 1 to 5 end in a single redraw.
    QMetaObject::invokeMethod(this, [this, pane, force] { UpdateIndicator(pane, force); },
                              Qt::QueuedConnection);
    return;
  }
  auto changed = [](uint32_t& drawn, uint32_t now) {
    const bool differs = drawn != now;
    drawn = now;
    return differs;
  };
  bool redraw = true;
  switch (pane) {
    case 1: {
      // Both copies are refreshed before the results are combined. If netStatus goes from 1 to 2
      // while activeNodes goes from 3 to 4, one redraw covers both; calling changed inside the ||
      // would skip the second copy and cause another redraw at the next poll.
      const bool a = changed(drawn_.netStatus, g_NetStatus.load());
      const bool b = changed(drawn_.activeNodes, g_nActiveNodes.load());
      redraw = a || b || force;
      break;
    }
    case 2:
      // changed stands left of force, so a forced redraw also updates the copy and the next poll
      // does not repeat it.
      redraw = changed(drawn_.timeoutSeen, g_bTimeoutSeen.load()) || force;
      break;
    case 3:
      redraw = changed(drawn_.reconSeen, g_bReconSeen.load()) || force;
      break;
    case 4:
      redraw = changed(drawn_.dataOverflowSeen, g_bDataOverflowSeen.load());
      break;
    case 5:
      redraw = changed(drawn_.fpgaErrorSeen, g_bFpgaErrorSeen.load());
      break;
    // No drawn copy exists for these panes, so redraw keeps its initial true.
    case 0:
    case 6:
    case 7:
    case 8:
      break;
    default:
      return;
  }
  if (redraw) RedrawPane(pane);
}

void CStatusIndicators::UpdateChangedIndicators() {
  for (int pane = 1; pane <= 5; ++pane) UpdateIndicator(pane, false);
}

void CStatusIndicators::UpdateAll() {
  if (!OnGuiThread()) {
    QMetaObject::invokeMethod(this, [this] { UpdateAll(); }, Qt::QueuedConnection);
    return;
  }
  // The copies are taken before drawing, in the order of Drawn's members: a flag that changes
  // meanwhile then differs from its copy and is picked up by the next poll.
  drawn_ = Drawn{g_NetStatus.load(),  g_nActiveNodes.load(),      g_bTimeoutSeen.load(),
                 g_bReconSeen.load(), g_bDataOverflowSeen.load(), g_bFpgaErrorSeen.load()};
  for (int pane = 0; pane <= 8; ++pane) RedrawPane(pane);
}

bool CStatusIndicators::OnNotice(vx::WindowNotice notice, int32_t arg, int32_t arg2) {
  switch (notice) {
    case vx::WindowNotice::Indicator:
      UpdateIndicator(arg, arg2 != 0);
      return true;
    case vx::WindowNotice::SramLoad:
      UpdateSramLoad();
      return true;
    default:
      return false;
  }
}

bool CStatusIndicators::OnPost(uint32_t message) {
  switch (message) {
    case vx::WM_INDICATORS_UPDATE:
      // Changing threads here queues one event; UpdateChangedIndicators called directly would
      // queue one for each of its five panes.
      if (!OnGuiThread()) {
        QMetaObject::invokeMethod(this, [this] { UpdateChangedIndicators(); }, Qt::QueuedConnection);
      } else {
        UpdateChangedIndicators();
      }
      return true;
    case vx::WM_SRAM_LOAD_UPDATE:
      UpdateSramLoad();
      return true;
    default:
      return false;
  }
}

void CStatusIndicators::SetLoadBars(CSramLoadBars* bars) { loadBars_ = bars; }

void CStatusIndicators::UpdateSramLoad() {
  if (!OnGuiThread()) {
    QMetaObject::invokeMethod(this, [this] { UpdateSramLoad(); }, Qt::QueuedConnection);
    return;
  }
  if (loadBars_) loadBars_->Update();
}

void CStatusIndicators::Register(CCommonStatusBar* bar) {
  // bars_ holds plain pointers, so a bar has to unregister before it is destroyed, or the next
  // redraw would use a dangling one.
  if (!bars_.contains(bar)) bars_.append(bar);
  if (!poll_.isActive()) poll_.start();
}

void CStatusIndicators::Unregister(CCommonStatusBar* bar) {
  bars_.removeAll(bar);
  if (bars_.isEmpty()) poll_.stop();
}

void CStatusIndicators::ResetDrawnCopies() {
  // Zeroed copies make a set flag count as changed: a timeoutSeen of 1 redraws pane 2 at the next
  // refresh, one of 0 does not.
  drawn_ = Drawn{};
  lastTimed_ = S_TIMED_RECORDING{};
}

void CStatusIndicators::Poll() {
  // The change-driven refreshers, and every bar's own comparison of what it
  // shows with the state now (a bar repaints only a pane whose look changed).
  UpdateChangedIndicators();
  // Reaches panes 0 and 6 to 8 too, which the refresher above leaves out; this pass goes to the
  // bars directly, without RedrawPane and its signal.
  for (CCommonStatusBar* bar : bars_) bar->UpdatePanes(kAllPanes);
}

}  // namespace vx::ui
