/*
 * Checks the state of a timed recording against its optional start and end. TimedRecordingState
 * decides from whole seconds; GetTimedRecordingState takes ticks, cuts them to seconds and also
 * stores the result in the settings.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/timed_recording.h"

using namespace vx;

TEST(TimedRecording, StateByWindowAndTime) {
  struct Case {
    uint32_t active, fromEnabled, toEnabled;
    int64_t from, to, seconds;
    uint32_t state;
  };
  // Both limits belong to the window: 1000 and 2000 record, 999 waits and 2001 is finished. A
  // limit that is not enabled is ignored. With start 2000 and end 1000, a time before both waits,
  // a time after both is finished, and 1500 in between records.
  const Case cases[] = {
      {0, 1, 1, 1000, 2000, 1500, kTimedOff},
      {1, 0, 0, 1000, 2000, 0, kTimedRecording},
      {1, 1, 0, 1000, 2000, 999, kTimedWaiting},
      {1, 1, 0, 1000, 2000, 1000, kTimedRecording},
      {1, 0, 1, 1000, 2000, 2000, kTimedRecording},
      {1, 0, 1, 1000, 2000, 2001, kTimedFinished},
      {1, 1, 1, 1000, 2000, 999, kTimedWaiting},
      {1, 1, 1, 1000, 2000, 1000, kTimedRecording},
      {1, 1, 1, 1000, 2000, 2000, kTimedRecording},
      {1, 1, 1, 1000, 2000, 2001, kTimedFinished},
      // An end before the start.
      {1, 1, 1, 2000, 1000, 1500, kTimedRecording},
      {1, 1, 1, 2000, 1000, 500, kTimedWaiting},
      {1, 1, 1, 2000, 1000, 2500, kTimedFinished},
  };
  for (const auto& c : cases) {
    S_TIMED_RECORDING r{c.active, c.fromEnabled, c.toEnabled, c.from, c.to, 0};
    EXPECT_EQ(TimedRecordingState(r, c.seconds), c.state)
        << c.active << c.fromEnabled << c.toEnabled << " " << c.from << ".." << c.to << " at "
        << c.seconds;
  }
}

TEST(TimedRecording, TicksAreCutToSecondsAndTheStateIsStored) {
  S_TIMED_RECORDING r{1, 1, 1, 1000, 1000, 0};
  // 19,999,999 extra ticks are still second 1000, so a window from 1000 to 1000 records for one
  // whole second.
  const uint64_t lastTickOfSecond = 1000ull * 20'000'000 + 19'999'999;
  EXPECT_EQ(GetTimedRecordingState(r, lastTickOfSecond), kTimedRecording);
  EXPECT_EQ(r.TimedState, kTimedRecording);
  EXPECT_EQ(GetTimedRecordingState(r, 1001ull * 20'000'000), kTimedFinished);
  EXPECT_EQ(r.TimedState, kTimedFinished);
  // Switching the timer off must also overwrite the finished state stored before.
  r.TimedActive = 0;
  EXPECT_EQ(GetTimedRecordingState(r, 0), kTimedOff);
  EXPECT_EQ(r.TimedState, kTimedOff);
}
