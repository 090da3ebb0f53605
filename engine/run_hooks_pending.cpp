// Module calls of a run whose modules are not built yet. A module that is
// built removes its section here and implements the calls in its own file.
#include "fetch_run.h"
#include "run_state.h"
#include "stream_control.h"
#include "record_layout.h"
#include "decoder_outputs.h"

#include <algorithm>
#include <iterator>
#include "parameters.h"
#include "platform/byte_order.h"

namespace vx {

// --- recording to file ---------------------------------------------------------
void RecordBlock(FetchRun&, const S_DRV_DATA_BLOCK&) {}
void HandleTriggeredRecordingElement(FetchRun&, const S_RAW_ELEMENT&) {}
void FinishTimedRecording(FetchRun&) {}

// --- triggers ------------------------------------------------------------------
// Until the trigger evaluation is built: no trigger fires; alarm events and
// sounds follow their settings directly.
bool EvaluateTriggerEvent(FetchRun&, const TriggerQuery&) { return false; }
void RequestAlarmEvent(FetchRun& run, int event) {
  if (event < 0 || event >= kAlarmEventCount) return;
  const S_ALARM_SETTINGS& a = g_Parameters.AlarmSettings;
  if (a.AlarmActive && g_AlarmOutputState.load() == 2 && a.AlarmEvents[event]) run.alarmRequested = true;
}
void PlayEventSound(int event) {
  if (event < 0 || event >= kSoundEventCount || !g_Parameters.UseSounds) return;
  const char* file = g_Parameters.SoundTable.Files[event];
  const std::string path(BoundedText(file, sizeof g_Parameters.SoundTable.Files[event]));
  if (!path.empty()) Host().PlaySound(path);
}

// --- record file names -------------------------------------------------------------
std::string CurrentRecordFileName() {
  std::lock_guard lock(ParamsMutex());
  return std::string(BoundedText(g_Parameters.RecordFileName, sizeof g_Parameters.RecordFileName));
}
std::string LastRecordFileName(const std::string& path) { return path; }


}  // namespace vx
