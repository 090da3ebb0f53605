// The common status bar.
#include "common/common_status_bar.h"

#include <QHBoxLayout>

#include "common/res_text.h"
#include "common/status_indicators.h"
#include "common/status_pane.h"
#include "core/run_state.h"
#include "core/string_table.h"
#include "network/status_indicators.h"

namespace vx::ui {

namespace {
constexpr int kPaneWidth = 22;
constexpr int kMinimumHeight = 20;
}  // namespace

// Builds the panes, links the signals, and only then registers with the hub and draws.
// UpdatePanes() uses panes_ without a null check, so the panes must exist before anything can ask
// for a redraw.
CCommonStatusBar::CCommonStatusBar(QWidget* parent) : QWidget(parent) {
  InstallStatusBarAccessibility();
  setObjectName(QStringLiteral("commonStatusBar"));
  setAccessibleName(ResText(ids::kStatusBarName));
  setMinimumHeight(kMinimumHeight);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 1, 0, 1);
  layout->setSpacing(0);
  for (int i = 0; i < kStatusPaneCount; ++i) {
    panes_[i] = new CStatusPane(this, i);
    panes_[i]->setObjectName(QStringLiteral("statusPane%1").arg(i));
    // The panes before the node count keep a fixed width; the node count pane gets the only
    // stretch factor and so takes the remaining room.
    if (i < kNodeCountPane) {
      panes_[i]->setFixedWidth(kPaneWidth);
      layout->addWidget(panes_[i]);
    } else {
      layout->addWidget(panes_[i], 1);
    }
  }
  // Every bar's actions also reach the hub, so a window may connect there.
  CStatusIndicators& hub = CStatusIndicators::Instance();
  connect(this, &CCommonStatusBar::connectDisconnectRequested, &hub,
          &CStatusIndicators::connectDisconnectRequested);
  connect(this, &CCommonStatusBar::recordTimeSettingsRequested, &hub,
          &CStatusIndicators::recordTimeSettingsRequested);
  connect(this, &CCommonStatusBar::triggerSettingsRequested, &hub,
          &CStatusIndicators::triggerSettingsRequested);
  connect(this, &CCommonStatusBar::apeTimedRecordingRequested, &hub,
          &CStatusIndicators::apeTimedRecordingRequested);
  hub.Register(this);
  UpdatePanes(kAllPanes);
}

// The hub must forget the bar before it is gone, or a later refresh would reach a dead widget.
CCommonStatusBar::~CCommonStatusBar() { CStatusIndicators::Instance().Unregister(this); }

// Takes one snapshot per call, so a full redraw shows all its panes from the same state. kAllPanes
// is tested before the range check. Panes 9 to 11 are left alone because their look comes through
// SetPaneLook(); the node count is redrawn through pane 1 or kAllPanes, not by its own number.
void CCommonStatusBar::UpdatePanes(int pane) {
  const StatusSnapshot s = CStatusIndicators::Instance().Snapshot();
  auto draw = [&](int p) { panes_[p]->SetLook(LookOfPane(p, s)); };
  if (pane == kAllPanes) {
    for (int p = 0; p <= 8; ++p) draw(p);
    draw(kNodeCountPane);
    return;
  }
  if (pane < 0 || pane > 8) return;
  draw(pane);
  if (pane == 1) draw(kNodeCountPane);
}

// Other numbers are ignored, so a window cannot overwrite a pane that UpdatePanes() draws.
void CCommonStatusBar::SetPaneLook(int pane, const PaneLook& look) {
  if (pane >= 9 && pane <= 11) panes_[pane]->SetLook(look);
}

// A number out of range gives a default look, where Pane() gives a null pointer that the caller
// must check.
PaneLook CCommonStatusBar::Look(int pane) const {
  if (pane < 0 || pane >= kStatusPaneCount) return {};
  return panes_[pane]->Look();
}

CStatusPane* CCommonStatusBar::Pane(int pane) const {
  if (pane < 0 || pane >= kStatusPaneCount) return nullptr;
  return panes_[pane];
}

// The node count pane is left out: a fixed width would stop it from filling the rest of the bar.
void CCommonStatusBar::SetPaneWidth(int pane, int width) {
  if (pane >= 0 && pane < kNodeCountPane) panes_[pane]->setFixedWidth(width);
}

// Pane numbers without a case, such as 9, 10 and 12, do nothing when clicked.
void CCommonStatusBar::ClickPane(int pane) {
  CStatusIndicators& hub = CStatusIndicators::Instance();
  // Both conditions are needed for the recording dialogs of panes 6 and 7, but not for
  // acknowledging a flag.
  const bool idle = g_ConnectState.load() == RUN_IDLE;
  const bool online = g_Parameters.OperatingMode == MODE_ONLINE;
  switch (pane) {
    case 0:
      emit connectDisconnectRequested(window());
      break;
    case 1: {
      // Only the error states are acknowledged; "no activity" and "OK" stay.
      uint32_t status = g_NetStatus.load();
      // A failed exchange loads the current value into status, and the loop tests the range again.
      // If 4 has meanwhile become 2, the loop ends and the 2 stays; if it has become 5, the 5 is
      // acknowledged instead.
      while (status >= 3 && status <= 5) {
        if (g_NetStatus.compare_exchange_weak(status, 0)) {
          hub.UpdateIndicator(1, true);
          break;
        }
      }
      break;
    }
    case 2:
      // exchange() returns the old value, so the pane is refreshed only if there was something to
      // acknowledge. Panes 3 to 5 work the same way.
      if (g_bTimeoutSeen.exchange(0)) hub.UpdateIndicator(2, false);
      break;
    case 3:
      if (g_bReconSeen.exchange(0)) hub.UpdateIndicator(3, false);
      break;
    case 4:
      if (g_bDataOverflowSeen.exchange(0)) hub.UpdateIndicator(4, false);
      break;
    case 5:
      if (g_bFpgaErrorSeen.exchange(0)) hub.UpdateIndicator(5, false);
      break;
    case 6:
      if (hub.Snapshot().recordTimed.TimedActive && idle && online) emit recordTimeSettingsRequested();
      break;
    case 7: {
      // The acknowledgement comes first and does not depend on the dialog: a click during a run
      // clears the mark although the conditions below then keep the dialog shut.
      if (g_bTriggerOccurred.exchange(0)) hub.UpdateIndicator(7, false);
      const S_TRIGGER_SETTINGS& t = g_Parameters.TriggerSettings;
      if (t.TriggerActive && t.TriggerTarget == 0 && g_Parameters.RecordToFile && idle && online) {
        emit triggerSettingsRequested();
        hub.UpdateIndicator(7, false);
      }
      break;
    }
    case 8:
      // The data fetch thread switches the output off at the end of its next block.
      if (g_AlarmOutputActive.load()) g_bAlarmResetRequest.store(1);
      break;
    case 11:
      // Unlike pane 6, this asks for neither an idle nor an online state; the receiver of the
      // signal decides.
      if (g_Parameters.ApeTimedRecording.TimedActive) emit apeTimedRecordingRequested();
      break;
    default:
      break;
  }
}

}  // namespace vx::ui
