// The adapter's set-up before an online run: the detected bit rate against
// the setting, then the speed word, the extender box state and the event
// mask. An index that would make a speed word the adapter does not know
// never reaches it.
#include <string>

#include "acquisition/run_start.h"
#include "core/bit_rate_names.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/string_table.h"
#include "driver/driver_interface.h"

namespace vx {

namespace {

constexpr uint32_t kTxtUnspecifiedBitRateName = 261;  // "Unspecified bit rate"

S_PARAMETERS ParamsCopy() {
  std::lock_guard lock(ParamsMutex());
  return g_Parameters;
}

BoxAnswer AskWarning(OwnerToken owner, std::string text, BoxButtons buttons) {
  return Host().Ask({std::move(text), "Warning", BoxIcon::Warning, owner}, buttons);
}

// The detected bit rate against the setting; the user may take the detected
// rate, keep the setting or refuse the start.
RunStartError CheckBitRate(OwnerToken owner) {
  uint16_t code = kBitRateNone;
  if (!DrvGetBitRate(code, owner)) return RunStartError::BitRateUnreadable;
  if (code == kBitRateNone) return RunStartError::None;
  if (code == kBitRateSeveral) {
    const BoxAnswer answer = AskWarning(owner, "Several bit rates detected.Connect anyway?", BoxButtons::YesNo);
    return answer == BoxAnswer::Yes ? RunStartError::None : RunStartError::SeveralBitRatesDeclined;
  }
  if (code == kBitRateUnspecified) return RunStartError::UnspecifiedBitRate;
  if (code == ParamsCopy().BitRateIndex) return RunStartError::None;

  const std::string_view name = BitRateName(code);
  const std::string shown = name.empty() ? ResString(kTxtUnspecifiedBitRateName) : std::string(name);
  const BoxAnswer answer = AskWarning(owner, "Wrong bit rate set.\nDetected:  " + shown + "\nUse detected?",
                                      BoxButtons::YesNoCancel);
  if (answer != BoxAnswer::Yes && answer != BoxAnswer::No) return RunStartError::WrongBitRateCancelled;
  // A code without a name is no index to take.
  if (answer == BoxAnswer::Yes && code <= kMaxBitRateIndex) {
    {
      ParamsWriteLock w;
      g_Parameters.BitRateIndex = code;
    }
    Host().Notify(WindowNotice::SettingsText);
  }
  return RunStartError::None;
}

}  // namespace

RunStartResult SetUpAdapterForRun(OwnerToken owner) {
  RunStartResult result;
  result.online = true;
  const auto refused = [&result](RunStartError error, uint32_t value = 0) {
    result.error = error;
    result.value = value;
    return result;
  };
  if (const RunStartError bitRate = CheckBitRate(owner); bitRate != RunStartError::None) return refused(bitRate);
  const S_PARAMETERS p = ParamsCopy();
  // Settings from a parameter file are not trusted: only indexes the adapter
  // knows make its speed word.
  if (p.BitRateIndex > kMaxBitRateIndex) return refused(RunStartError::BitRateOutOfRange, p.BitRateIndex);
  if (p.ExtTimeoutIndex > kMaxExtTimeoutIndex) return refused(RunStartError::TimeoutOutOfRange, p.ExtTimeoutIndex);
  if (!DrvSetSpeed(SpeedWord(p.ExtTimeoutIndex, p.BitRateIndex), owner)) return refused(RunStartError::AdapterRefused);
  DrvGetAlarmOutput(g_AlarmOutputState, owner);  // its result is not tested
  const uint16_t mask = EventMaskWord(p.IttAlwaysOn != 0, p.IttFirstNodeAlwaysOn != 0, p.PacDataOn != 0,
                                      g_AlarmOutputState.load() == 2);
  if (!DrvSetEventMask(mask, owner)) return refused(RunStartError::AdapterRefused);
  return result;
}

}  // namespace vx
