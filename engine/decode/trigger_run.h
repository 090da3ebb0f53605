// Engine-private: not on the include path of the windows.
// The trigger's and the alarm's part of a run. Only the code of this folder
// writes it: trigger evaluation, the element ring's pre- and post-trigger
// stores, the decoder (the record file's trigger segment moves the state
// through files' call, whose answer the decoder keeps) and the alarm output.
//
// Thread: the data fetch thread.
#pragma once

#include <cstdint>

namespace vx {

struct TriggerRun {
  // Trigger pane: refreshed once for the current trigger.
  bool triggerPaneShown = false;
  uint32_t triggerState = 0;     // 0 armed, 1 a trigger occurred, 2 post-trigger
  bool preTriggerWrapped = false;  // the element ring's pre-trigger store is full
  uint16_t postTriggerCount = 0;   // elements counted since the trigger (element ring)
  // External-input latches of the trigger pre-conditions (TTL, opto).
  bool ttlLatch = false;
  bool optoLatch = false;
};

struct AlarmRun {
  bool alarmRequested = false;   // an element of this block asked for the alarm
  uint64_t alarmResetTime = 0;   // ticks, 0 = none
  // Alarm settings as of the last block (taken at the end of the block's section).
  uint32_t alarmResetMode = 0;
  uint32_t alarmResetSeconds = 10;
};

}  // namespace vx
