// Engine-private: not on the include path of the windows.
// Recording to file in a run: an opened record file gets the block (header
// first, timed recording, flushing); an element is handled for triggered
// recording; the trailer closes the file at the run's end.
//
// Thread: the data fetch thread.
#pragma once

#include "core/fetch_run.h"

namespace vx {

void RecordBlock(FetchRun& run, const S_DRV_DATA_BLOCK& block);
// After a flush, outside the block's section: the flushed data is written to
// the disk (fdatasync) by the record file's sync thread, so capture never
// waits for the disk. A failed sync, seen at the next block, abandons the
// file as a failed write does.
void SyncRecordFileData(FetchRun& run);
// At the run's end, before the trailer: waits for the syncs asked for (one
// sync serves all asked for before it, so at most one follows the one under
// way); a failed one abandons the file (false) as during the run.
bool SettleRecordFileSyncs(FetchRun& run);
void HandleTriggeredRecordingElement(FetchRun& run, const S_RAW_ELEMENT& word);
// False when HandleTriggeredRecordingElement can do nothing for the rest of
// the block but keep the time base before the word (it stays false while
// the block's settings hold); the caller then sets baseBeforeWord itself.
bool TriggeredRecordingMayAct(const FetchRun& run);
void FinishTimedRecording(FetchRun& run);

// The record file takes a trigger segment at this element: online, recording
// (record flag set, header written, the block recorded). A trigger that
// fires while it does not still plays its sound and raises its alarm.
inline bool FileTriggerTargetOpen(const FetchRun& run) {
  return run.online && run.recordFlag && run.recordFile != nullptr && run.headerWritten && run.blockRecorded &&
         !run.fileTriggerDone;
}

}  // namespace vx
