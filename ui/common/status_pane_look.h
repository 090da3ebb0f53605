// What each pane of the common status bar shows: its icon and tool tip for
// the engine's state, as a pure function of one snapshot of that state.
#pragma once

#include <QString>
#include <cstdint>

#include "core/parameters.h"

namespace vx::ui {

inline constexpr int kStatusPaneCount = 13;
inline constexpr int kAllPanes = 13;       // UpdatePanes: every pane
inline constexpr int kNodeCountPane = 12;  // drawn together with pane 1

// String-table IDs of the status bar's texts.
namespace ids {
inline constexpr uint32_t kTipConnect = 20000;
inline constexpr uint32_t kTipDisconnect = 20001;
inline constexpr uint32_t kTipNoActivity = 20002;
inline constexpr uint32_t kTipNetOk = 20003;
inline constexpr uint32_t kTipNetErrors = 20004;
inline constexpr uint32_t kTipTimeouts = 20005;
inline constexpr uint32_t kTipRecon = 20006;
inline constexpr uint32_t kTipDataOverflow = 20007;
inline constexpr uint32_t kTipFpgaError = 20008;
inline constexpr uint32_t kTipTimedPrepared = 20009;
inline constexpr uint32_t kTipTimedActive = 20010;
inline constexpr uint32_t kTipTimedFinished = 20011;
inline constexpr uint32_t kTipTrigger = 20012;
inline constexpr uint32_t kTipTriggered = 20013;
inline constexpr uint32_t kTipAlarmActive = 20014;
inline constexpr uint32_t kTipAlarmSet = 20015;
inline constexpr uint32_t kNodesInNetwork = 20016;  // " %1!d! node(s) in network"
inline constexpr uint32_t kPaneNameFirst = 20020;   // pane names 20020..20032
inline constexpr uint32_t kStatusBarName = 20033;
}  // namespace ids

// The state the panes are drawn from, read at one moment.
struct StatusSnapshot {
  uint32_t connectState = 1;  // RUN_IDLE
  uint32_t netStatus = 0;
  uint32_t timeoutSeen = 0;
  uint32_t reconSeen = 0;
  uint32_t dataOverflowSeen = 0;
  uint32_t fpgaErrorSeen = 0;
  uint32_t activeNodes = 0;
  S_TIMED_RECORDING recordTimed{};
  uint32_t operatingMode = MODE_ONLINE;
  uint32_t recordToFile = 0;
  uint32_t toolTipsOn = 1;
  uint32_t triggerActive = 0;
  uint32_t triggerTarget = 0;   // 0 record file
  uint32_t triggerOccurred = 0;
  uint32_t alarmActive = 0;     // the alarm output is on in the settings
  uint32_t alarmOutputOn = 0;   // g_AlarmOutputActive
};

struct PaneLook {
  int icon = 187;   // the neutral state: icon 187, no tool tip
  QString tip;
  QString text;     // the node-count pane's text

  bool operator==(const PaneLook&) const = default;
};

// The look of panes 0 to 8 and 12; panes 9 to 11 are drawn by the protocol
// monitor and are neutral here.
PaneLook LookOfPane(int pane, const StatusSnapshot& s);

// The pane-6 texts' time: the locale's date and time, or "?" when the limit
// is not enabled.
QString TimedLimitText(uint32_t enabled, int64_t seconds);

// The name of a pane (for the accessibility tree when it has no tool tip).
QString PaneName(int pane);

}  // namespace vx::ui
