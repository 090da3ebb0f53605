/*
 * Holds the global parameter and timed-recording blocks and the mutex ParamsMutex hands out.
 */
#include "parameters.h"

#include <cstring>

S_PARAMETERS g_Parameters{};
S_PARAMETERS g_ParametersCopy{};
S_TIMED_RECORDING g_RecordTimedRecording{};
S_TIMED_RECORDING g_ApeTimedRecordingLive{};

std::mutex& ParamsMutex() {
  static std::mutex m;
  return m;
}
