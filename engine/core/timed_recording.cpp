#include "core/timed_recording.h"

#include "core/element_stream.h"

namespace vx {

uint32_t TimedRecordingState(const S_TIMED_RECORDING& r, int64_t seconds) {
  if (r.TimedActive == 0) return kTimedOff;
  const bool afterStart = r.TimedFromEnabled == 0 || seconds >= r.TimedFromTime;
  const bool beforeEnd = r.TimedToEnabled == 0 || seconds <= r.TimedToTime;
  if (afterStart && !beforeEnd) return kTimedFinished;
  if (beforeEnd && !afterStart) return kTimedWaiting;
  // Inside the window, or an end before the start (refused by the dialog).
  return kTimedRecording;
}

uint32_t GetTimedRecordingState(S_TIMED_RECORDING& r, uint64_t ticks) {
  r.TimedState = TimedRecordingState(r, static_cast<int64_t>(TicksToSeconds(ticks)));
  return r.TimedState;
}

}  // namespace vx
