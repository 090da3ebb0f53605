// The state of a timed recording (the record file's and the protocol
// monitor's) at a given time.
//
// Threads: the state function is pure. GetTimedRecordingState writes the
// record's TimedState; the caller owns the record for that moment (the data
// fetch thread inside its per-block section, or the GUI under ParamsMutex).
#pragma once

#include <cstdint>

#include "core/parameters.h"

namespace vx {

inline constexpr uint32_t kTimedOff = 1;
inline constexpr uint32_t kTimedWaiting = 2;
inline constexpr uint32_t kTimedRecording = 3;
inline constexpr uint32_t kTimedFinished = 4;

// The state at a time in whole seconds since 1970: off when not active;
// else by "after the start" (no start time, or seconds >= start) and "before
// the end" (no end time, or seconds <= end): both recording, only after the
// start finished, only before the end waiting, neither (an end before the
// start) recording.
uint32_t TimedRecordingState(const S_TIMED_RECORDING& r, int64_t seconds);

// The state at a time in 50 ns ticks since 1970; stored in r.TimedState.
uint32_t GetTimedRecordingState(S_TIMED_RECORDING& r, uint64_t ticks);

}  // namespace vx
