/*
 * Reads the adapter's bit rate on a background thread and asks the user when it does not fit the
 * expected one. StartBitRateCheckThread joins the previous thread and starts BitRateCheckThread,
 * which gets its text from BitRateQuestionFor. Answering No clears the warning flag of that kind
 * of question, so later checks skip it. g_nBitRateCheckState returns to 0 when the check ends or
 * cannot start.
 */
#include "acquisition/bitrate_check.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

#include "core/bit_rate_names.h"
#include "core/host.h"
#include "core/run_state.h"
#include "driver/driver_interface.h"
#include "platform/thread_start.h"

namespace vx {

namespace {

constexpr const char* kViewFurthermore = "View this message furthermore?";

// Guards g_thread and stays held during a join. The check thread itself does not take it, so the
// join cannot deadlock on this lock.
std::mutex g_threadMutex;
std::jthread g_thread;  // joined at the latest when the program ends

std::atomic<uint32_t>& FlagOf(BitRateQuestion::Kind kind) {
  switch (kind) {
    case BitRateQuestion::Kind::Several: return g_bWarnSeveralBitRates;
    case BitRateQuestion::Kind::Unspecified: return g_bWarnUnspecifiedBitRate;
    case BitRateQuestion::Kind::Wrong: break;
  }
  return g_bWarnWrongBitRate;
}

}  // namespace

std::optional<BitRateQuestion> BitRateQuestionFor(uint16_t code, uint32_t expected) {
  using Kind = BitRateQuestion::Kind;
  if (code == kBitRateNone) return std::nullopt;
  if (code == kBitRateSeveral) {
    if (g_bWarnSeveralBitRates.load() == 0) return std::nullopt;
    return BitRateQuestion{std::string("Several bit rates detected.") + kViewFurthermore,
                           Kind::Several};
  }
  // 0xFFFF, and any other code that names no bit rate (the driver should
  // not deliver one): nothing is known about the bit rate.
  const std::string_view name = BitRateName(code);
  // Tested before the comparison with expected, so a code without a name counts as unspecified
  // even if it equals the setting.
  if (code == kBitRateUnspecified || name.empty()) {
    if (g_bWarnUnspecifiedBitRate.load() == 0) return std::nullopt;
    return BitRateQuestion{std::string("Unspecified bit rate detected.") + kViewFurthermore,
                           Kind::Unspecified};
  }
  if (code == expected || g_bWarnWrongBitRate.load() == 0) return std::nullopt;
  // Room for a name of 29 characters besides the space, the newline and the terminator.
  char detected[32];
  std::snprintf(detected, sizeof(detected), " %.*s\n", static_cast<int>(name.size()), name.data());
  return BitRateQuestion{std::string("Wrong bit rate set.\nDetected: ") + detected +
                             kViewFurthermore,
                         Kind::Wrong};
}

void BitRateCheckThread(uint32_t expectedBitRate) {
  try {
    // Starting from none means a call that leaves code untouched raises no question.
    uint16_t code = kBitRateNone;
    DrvGetBitRate(code, kNoOwner);
    if (auto question = BitRateQuestionFor(code, expectedBitRate)) {
      const BoxAnswer answer = Host().Ask(
          {std::move(question->text), "Warning", BoxIcon::Warning, kNoOwner}, BoxButtons::YesNo);
      if (answer == BoxAnswer::No) FlagOf(question->kind).store(0);
    }
  } catch (const std::bad_alloc&) {
    // Without the memory for the question this check is left out; the next
    // one asks again.
  }
  g_nBitRateCheckState.store(0);
}

bool StartBitRateCheckThread(uint32_t expectedBitRate) {
  std::lock_guard lock(g_threadMutex);
  // A finished thread stays joinable until joined. If the last question is still open, this waits
  // for its answer.
  if (g_thread.joinable()) g_thread.join();
  if (!TryStartThread(g_thread, BitRateCheckThread, expectedBitRate)) {
    // The thread body, which otherwise resets the state, never ran.
    g_nBitRateCheckState.store(0);
    return false;
  }
  return true;
}

void JoinBitRateCheckThread() {
  std::lock_guard lock(g_threadMutex);
  if (g_thread.joinable()) g_thread.join();
}

}  // namespace vx
