// Engine-private: not on the include path of the windows.
// What every concern shares of a run: whether it is online, and its time
// stamps (the element stream's clock, moved by the words of the stream
// wherever they are handled). The settings the decoder fixes at the start
// of a run, and those of a replayed file.
#pragma once

#include <cstdint>

#include "core/element_stream.h"

namespace vx {

// Settings the decoder uses, fixed at the start of a run (online, the ITT
// captures follow the settings: FollowIttCapture).
struct RunBasis {
  bool online = false;  // RUN_ONLINE, else a replay
  ElementClock clock;   // time stamps of this run; mirrored into g_TimeBase
};

struct DecodingSettings {
  uint32_t bitRateIndex = 2;
  uint32_t timeoutIndex = 0;
  bool captureAllItt = false;
  bool captureFirstNodeItt = false;
  bool circlink = false;
  uint32_t pageSize = 256;
  bool pacDataCapture = true;    // replay: the file's PAC-data flag
  bool bitRatePresent = true;    // replay: the file names its bit rate
};

// The replay settings of the decoder (bit rate, time-out, capture flags,
// network) and the start time, from the replayed file's information.
DecodingSettings ReplayDecodingSettings();
uint64_t ReplayStartTime();

}  // namespace vx
