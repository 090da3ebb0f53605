// Engine-private: not on the include path of the windows.
// The replayed file at a run's start and end.
//
// Thread: the data fetch thread.
#pragma once

#include <cstdint>

#include "acquisition/fetch_run.h"

namespace vx {

// The record-file header read at start (fills the file information, sets the
// time base); false when the file is corrupt.
bool ReadReplayHeader(FetchRun& run);
// Reorganizes the replayed file at the end of the replay.
void ReorganizeReplayedFile(FetchRun& run);

}  // namespace vx
