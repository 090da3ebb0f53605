/*
 * Turns alarm requests gathered during a block into switching of the output. g_AlarmOutputActive
 * holds the state; the driver is called only for an online run, while the window notice goes out
 * in a replay too.
 */
#include "decode/alarm_output.h"
#include "driver/driver_interface.h"

#include "core/run_state.h"

namespace vx {

void TakeAlarmSettings(AlarmRun& alarm, const S_ALARM_SETTINGS& settings) {
  alarm.FollowSettings(settings.AlarmResetMode, settings.AlarmResetSeconds);
}

void AlarmBlockEnd(DecodeRun& run) {
  if (run.alarm.TakeRequest()) {
    // A request while the output is on changes nothing (the reset time stays).
    if (g_AlarmOutputActive.load() == 0) {
      g_AlarmOutputActive.store(1);
      if (run.online) DrvSetAlarmOutput(true);
      // With 10 reset seconds the output goes off at the first block end whose clock is more than
      // 10 s past this one.
      if (run.alarm.ResetMode() == 1)
        run.alarm.SetResetTime(run.clock.Base() + uint64_t{run.alarm.ResetSeconds()} * kTicksPerSecond);
      Host().Notify(WindowNotice::Indicator, 8);
    }
  }
  const bool request = g_bAlarmResetRequest.load() != 0;
  // A reset time of 0 means none is set, so then only a manual request counts.
  if ((run.alarm.ResetTime() != 0 || request) && (run.clock.Base() > run.alarm.ResetTime() || request)) {
    g_AlarmOutputActive.store(0);
    g_bAlarmResetRequest.store(0);
    if (run.online) DrvSetAlarmOutput(false);
    run.alarm.SetResetTime(0);
    Host().Notify(WindowNotice::Indicator, 8);
  }
}

void AlarmRunEnd(DecodeRun& run) {
  if (g_AlarmOutputActive.exchange(0) != 0) {
    if (run.online) DrvSetAlarmOutput(false);
    Host().Notify(WindowNotice::Indicator, 8);
  }
}

}  // namespace vx
