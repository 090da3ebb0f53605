// Module calls of a run whose modules are not built yet. A module that is
// built removes its section here and implements the calls in its own file.
#include "fetch_run.h"
#include "run_state.h"

namespace vx {

// --- decoder -----------------------------------------------------------------
// Until the decoder is built only the time base moves: wraps and the
// recorded start time.
void DecoderStartRun(FetchRun& run) { run.clock.ResetOffset(); }

void DecodeElement(FetchRun& run, const S_RAW_ELEMENT& word) {
  if (word.Code == ELEM_TIME_WRAP) {
    run.clock.Wrap();
    g_TimeBase.store(run.clock.Base(), std::memory_order_relaxed);
    ++run.wrapCount;
  } else if (word.Code == ELEM_META && word.Data <= META_START_TIME_3) {
    run.clock.ApplyStartTimeWord(word.Data, word.Word);
    g_TimeBase.store(run.clock.Base(), std::memory_order_relaxed);
  } else if (word.Code == ELEM_META && word.Data == META_STOP) {
    g_bStopDataFetch.store(1);
  }
}

void WritePendingLogEntry(FetchRun&) {}

// --- recording to file ---------------------------------------------------------
void RecordBlock(FetchRun&, const S_DRV_DATA_BLOCK&) {}
void HandleTriggeredRecordingElement(FetchRun&, const S_RAW_ELEMENT&) {}
void FinishRecordFile(FetchRun&) {}
void FinishTimedRecording(FetchRun&) {}

// --- replay --------------------------------------------------------------------
bool ReadReplayHeader(FetchRun&) { return true; }
void PositionReplay(FetchRun&) {}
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
void FreeReplayPoints() {}

// --- plug-ins --------------------------------------------------------------------
void SendRawBlockToPlugIns(const S_DRV_DATA_BLOCK&) {}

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
