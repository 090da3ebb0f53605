// The common status bar's pane table.
#include "common/status_pane_look.h"

#include <QDateTime>
#include <QLocale>

#include "common/icons.h"
#include "common/res_text.h"
#include "core/run_state.h"
#include "core/string_table.h"

namespace vx::ui {

namespace {

// Pane 6's texts carry "%1%" (from) and "%2%" (to).
QString TimedTip(uint32_t id, const S_TIMED_RECORDING& r) {
  QString text = ResText(id);
  // A disabled limit becomes "?": with just the start enabled, %1% turns into its date and %2%
  // into a question mark.
  text.replace(QLatin1String("%1%"), TimedLimitText(r.TimedFromEnabled, r.TimedFromTime));
  text.replace(QLatin1String("%2%"), TimedLimitText(r.TimedToEnabled, r.TimedToTime));
  return text;
}

PaneLook Look(int icon, uint32_t tipId) { return PaneLook{icon, ResText(tipId), {}}; }

// Tips are filled in regardless of toolTipsOn; LookOfPane drops them afterwards. An empty result
// is the neutral look, which states without a case of their own get.
PaneLook LookWithTips(int pane, const StatusSnapshot& s) {
  switch (pane) {
    case 0:
      if (s.connectState == RUN_ONLINE) return Look(icon::kConnectOnline, ids::kTipDisconnect);
      if (s.connectState == RUN_SIMULATION) return Look(icon::kConnectSimulation, ids::kTipDisconnect);
      if (s.connectState == RUN_IDLE) return Look(icon::kConnectIdle, ids::kTipConnect);
      return {};
    case 1:
      if (s.netStatus == 1) return Look(icon::kNetNoActivity, ids::kTipNoActivity);
      if (s.netStatus == 2) return Look(icon::kNetOk, ids::kTipNetOk);
      // Values 3, 4 and 5 share one icon and tip; 0 and values above 5 end in the neutral look.
      if (s.netStatus >= 3 && s.netStatus <= 5) return Look(icon::kNetErrors, ids::kTipNetErrors);
      return {};
    case 2:
      return s.timeoutSeen ? Look(icon::kTimeouts, ids::kTipTimeouts) : PaneLook{};
    case 3:
      return s.reconSeen ? Look(icon::kRecon, ids::kTipRecon) : PaneLook{};
    case 4:
      return s.dataOverflowSeen ? Look(icon::kDataOverflow, ids::kTipDataOverflow) : PaneLook{};
    case 5:
      return s.fpgaErrorSeen ? Look(icon::kFpgaError, ids::kTipFpgaError) : PaneLook{};
    case 6: {
      if (s.operatingMode != MODE_ONLINE || !s.recordToFile) return {};
      const S_TIMED_RECORDING& r = s.recordTimed;
      if (r.TimedState == 2) return {icon::kTimedPrepared, TimedTip(ids::kTipTimedPrepared, r), {}};
      if (r.TimedState == 3) return {icon::kTimedActive, TimedTip(ids::kTipTimedActive, r), {}};
      if (r.TimedState == 4) return {icon::kTimedFinished, TimedTip(ids::kTipTimedFinished, r), {}};
      return {};
    }
    case 7:
      // Shown just when the trigger acts on the record file (target 0), recording is on and the
      // mode is not simulation; triggerOccurred then picks fired or armed.
      if (!s.triggerActive || s.triggerTarget != 0 || s.operatingMode == MODE_SIMULATION ||
          !s.recordToFile)
        return {};
      return s.triggerOccurred ? Look(icon::kTriggerFired, ids::kTipTriggered)
                               : Look(icon::kTriggerArmed, ids::kTipTrigger);
    case 8:
      // alarmOutputOn counts only while the alarm is enabled in the settings.
      if (!s.alarmActive) return {};
      return s.alarmOutputOn ? Look(icon::kAlarmActive, ids::kTipAlarmActive)
                             : Look(icon::kAlarmSet, ids::kTipAlarmSet);
    case kNodeCountPane: {
      PaneLook look;
      // A count of 0 leaves the text empty and the pane blank; a count of 5 gives " 5 node(s) in
      // network".
      if (s.activeNodes != 0) {
        look.text = ResText(ids::kNodesInNetwork);
        look.text.replace(QLatin1String("%1!d!"), QString::number(s.activeNodes));
      }
      return look;
    }
    default:
      return {};
  }
}

}  // namespace

PaneLook LookOfPane(int pane, const StatusSnapshot& s) {
  PaneLook look = LookWithTips(pane, s);
  // Clearing just the tip keeps the icon, and the pane's accessible name falls back to its text or
  // name.
  if (!s.toolTipsOn) look.tip.clear();
  return look;
}

QString TimedLimitText(uint32_t enabled, int64_t seconds) {
  if (!enabled) return QStringLiteral("?");
  // seconds counts from the Unix epoch and is shown in local time.
  return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
}

QString PaneName(int pane) {
  // Bounds the ID to 20020 to 20032: pane 12 gives 20032, while 13 would fetch kStatusBarName.
  if (pane < 0 || pane >= kStatusPaneCount) return {};
  return ResText(ids::kPaneNameFirst + static_cast<uint32_t>(pane));
}

}  // namespace vx::ui
