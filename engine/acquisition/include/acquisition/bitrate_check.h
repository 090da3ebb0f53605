// The bit-rate check: a short-lived worker that reads the bit rate the
// adapter detected and warns when it is not the one the settings expect,
// cannot be determined, or when several were seen. Each warning asks whether
// to show it again; No silences it for the rest of the run.
//
// Which thread: StartBitRateCheckThread on the data fetch thread after it has
// set g_nBitRateCheckState to 2; the check itself on its own thread, where it
// may wait for the user's answer; JoinBitRateCheckThread on the GUI thread at
// shutdown (after the run has finished).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// The question a detected bit-rate code raises, or nothing (code equal to the
// expected index, none detected, or its warning switched off).
struct BitRateQuestion {
  std::string text;
  enum class Kind { Several, Unspecified, Wrong } kind;
};
std::optional<BitRateQuestion> BitRateQuestionFor(uint16_t code, uint32_t expected);

// One check: reads the bit rate, asks the question (caption "Warning", Yes and
// No, no owner), clears the warning's flag on No, and ends with
// g_nBitRateCheckState = 0.
void BitRateCheckThread(uint32_t expectedBitRate);

// Starts the check on its own thread (joining a previous, ended one first).
// False when the thread cannot be started; the state then returns to 0 so the
// run is not held open by a check that never runs.
bool StartBitRateCheckThread(uint32_t expectedBitRate);

// Waits for the last check thread to end.
void JoinBitRateCheckThread();

}  // namespace vx
