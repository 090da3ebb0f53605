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
void FinishRecordFile(FetchRun&) {}
void FinishTimedRecording(FetchRun&) {}

// --- replay --------------------------------------------------------------------
// Until the header reader is built, a file counts as a record file when it
// can hold a header.
bool ReadReplayHeader(FetchRun& run) {
  if (!run.replayFile || std::fseek(run.replayFile, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(run.replayFile);
  std::fseek(run.replayFile, 0, SEEK_SET);
  return size >= static_cast<long>(kRecordHeaderBytes);
}
void ReorganizeReplayedFile(FetchRun&) {}
DecodingSettings ReplayDecodingSettings() { return DecodingSettings{9, 0, false, false, false, 256}; }
uint64_t ReplayStartTime() { return g_TimeBase.load(); }

// --- log store -----------------------------------------------------------------
void LogRunStart(FetchRun&) {}
void LogRunEnd(FetchRun&, uint64_t) {}
bool LogStoreWrite(const LogRecord&) { return false; }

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

// --- fingerprint -----------------------------------------------------------------
void FeedBlockToFingerPrint(const S_DRV_DATA_BLOCK&) {}

// --- adapter driver --------------------------------------------------------------
bool DrvGetData(S_DRV_DATA_BLOCK&, OwnerToken) { return false; }
bool DrvReset(OwnerToken) { return false; }
bool DrvSetAlarmOutput(bool) { return false; }
bool DrvSetEventMask(uint32_t) { return false; }
bool DrvGetAlarmOutput(uint32_t* state, OwnerToken) {
  if (state) *state = 0;
  return false;
}

// --- bit-rate check --------------------------------------------------------------
bool StartBitRateCheckThread(uint32_t) { return false; }

}  // namespace vx
