// Engine-private: not on the include path of the windows.
// What the stream itself steers in a run: the wrap schedule that clocks all
// periodic work, the meta words of record files, and replay pacing.
// Thread: the data fetch thread (inside the block's ParamsMutex section,
// except PaceReplay, which runs after it).
#pragma once

#include "acquisition/fetch_run.h"

namespace vx {

// ELEM_TIME_WRAP: advances the time base and runs every job that is due.
void HandleTimeWrap(FetchRun& run);

// ELEM_META: start time, end time, node lists, stop word.
void HandleMetaWord(FetchRun& run, const S_RAW_ELEMENT& word);

// Sleeps the pacing owed by the last block; a stop request ends the sleep.
void PaceReplay(FetchRun& run);

// The clock that replay pacing reads and sleeps on: the monotonic clock, or a
// test's stand-in (set while no run is active; nullptr restores the real one).
struct PacingClock {
  uint64_t (*nowMs)();
  void (*sleepMs)(uint64_t ms);
};
void SetPacingClock(const PacingClock* clock);
uint64_t PacingNowMs();

// The replay position at the start of a replay: the chosen replay point or
// the file start (whose node-map words are then skipped).
void PositionReplay(FetchRun& run);

}  // namespace vx
