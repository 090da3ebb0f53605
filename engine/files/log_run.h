// Engine-private: not on the include path of the windows.
// The log store in a run: the run-start reset and "Logstart"; "Logend" at
// the end, only for a run whose "Logstart" was written (a run's entries
// always pair).
//
// Thread: the data fetch thread.
#pragma once

#include <cstdint>

namespace vx {

// The log's part of a run; only these calls write it.
struct LogRun {
  bool logStarted = false;        // "Logstart" written: the run's "Logend" pairs with it
  uint32_t extenderBoxState = 0;  // the extender box as the run's start found it
};

void LogRunStart(LogRun& run);
void LogRunEnd(LogRun& run, uint64_t time);

}  // namespace vx
