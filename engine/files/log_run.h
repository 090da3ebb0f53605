// Engine-private: not on the include path of the windows.
// The log store in a run: the run-start reset and "Logstart"; "Logend" at
// the end, only for a run whose "Logstart" was written (a run's entries
// always pair).
//
// Thread: the data fetch thread.
#pragma once

#include <cstdint>

#include "core/fetch_run.h"

namespace vx {

void LogRunStart(FetchRun& run);
void LogRunEnd(FetchRun& run, uint64_t time);

}  // namespace vx
