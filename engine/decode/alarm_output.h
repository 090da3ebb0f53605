// Engine-private: not on the include path of the windows.
// Switching of the alarm output at the end of each block and of the run.
// Thread: the data fetch thread.
#pragma once

#include "core/parameters.h"
#include "decode/decode_run.h"

namespace vx {

// At the end of the block's section: the alarm settings the block end
// follows.
void TakeAlarmSettings(AlarmRun& alarm, const S_ALARM_SETTINGS& settings);

// Block end: switches the output on when an element of the block asked for
// the alarm, and off at the automatic reset time or on a manual reset.
void AlarmBlockEnd(DecodeRun& run);

// Run end: an output still on is switched off.
void AlarmRunEnd(DecodeRun& run);

}  // namespace vx
