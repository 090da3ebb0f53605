// Module calls of a run whose modules are not built yet. A module that is
// built removes its section here and implements the calls in its own file.
#include "fetch_run.h"
#include "run_state.h"
#include "stream_control.h"
#include "record_layout.h"

#include <algorithm>
#include <iterator>
#include "parameters.h"
#include "platform/byte_order.h"

namespace vx {

// --- decoder -----------------------------------------------------------------
// Until the decoder is built only the time base moves: wraps and the
// recorded start time.
void DecoderStartRun(FetchRun& run) { run.clock.ResetOffset(); }

void DecodeElement(FetchRun& run, const S_RAW_ELEMENT& word) {
  if (word.Code == ELEM_TIME_WRAP) {
    HandleTimeWrap(run);
  } else if (word.Code == ELEM_META) {
    HandleMetaWord(run, word);
  }
}

void DecoderWrapFlush(FetchRun&) {}

void WritePendingLogEntry(FetchRun&) {}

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

// --- statistics and node states ------------------------------------------------
void ResetStatistics() {}
void ResetStatisticsTimes(uint64_t) {}
void UpdateNodeLoad() {}
void UpdateNodePercentages() {}
void ClearRunNodeTables() {}
void MarkAllNodesOut() {}
void PublishNodeTable(bool) { PostToMainDlg(WM_NETMAP_UPDATE); }
void CopyLiveNodesToPublished() {}
void LiveActiveNodes(uint8_t (&bitmap)[32]) { std::fill(std::begin(bitmap), std::end(bitmap), 0); }
void SetLiveNodesFromBitmap(const uint8_t (&)[32], uint64_t) {}
void ApplyRecordedNodeState(FetchRun& run, uint8_t, uint16_t) { run.nodeTableChanged = true; }
void RecordedNodeListEnd(FetchRun&) {}
void RunStatisticsJob(FetchRun&) {}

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
bool DrvGetAlarmOutput(uint32_t* state, OwnerToken) {
  if (state) *state = 0;
  return false;
}

// --- bit-rate check --------------------------------------------------------------
bool StartBitRateCheckThread(uint32_t) { return false; }

}  // namespace vx
