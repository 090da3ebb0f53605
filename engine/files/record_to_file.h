// Engine-private: not on the include path of the windows.
// Recording to file in a run: the record file opened at the start, the
// block (header first, timed recording, flushing); an element is handled
// for triggered recording; the trailer closes the file at the run's end.
// These calls are the only writers of the run's RecordRun.
//
// Thread: the data fetch thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/element_stream.h"
#include "files/record_run.h"

namespace vx {

// At the run's start: whether the run records (online and asked to), and
// the pre-trigger word ring for triggered recording to the file (0 words:
// none).
void BeginRecordRun(RecordRun& rec, bool record, std::size_t preTriggerWords);
// Online, recording: opens the record file at path, never the file chosen
// for replay; a failure is posted and the run goes on without recording.
void OpenRecordFile(RecordRun& rec, const std::string& path, const std::string& replayPath);
// A replay whose file is reorganized at its end collects replay points.
void CollectReplayPoints(RecordRun& rec);
// At the run's end: the trailer of a written file, then the file closed and
// the ring freed.
void EndRecordRun(RecordRun& rec);

void RecordBlock(RecordRun& rec, const ElementClock& clock, const S_DRV_DATA_BLOCK& block);
// After a flush, outside the block's section: the flushed data is written to
// the disk (fdatasync) by the record file's sync thread, so capture never
// waits for the disk. A failed sync, seen at the next block, abandons the
// file as a failed write does.
void SyncRecordFileData(RecordRun& rec);
// Takes the trigger state (0 armed, 1 a trigger occurred, 2 post-trigger)
// and returns it as the word leaves it: the segment head written (2), the
// post-trigger words done (0).
uint32_t HandleTriggeredRecordingElement(RecordRun& rec, bool online, const ElementClock& clock, uint32_t triggerState,
                                         const S_RAW_ELEMENT& word);
// False when HandleTriggeredRecordingElement can do nothing for the rest of
// the block but keep the time base before the word (it stays false while
// the block's settings hold); the caller then calls KeepBaseBeforeWord.
bool TriggeredRecordingMayAct(const RecordRun& rec, bool online);
void KeepBaseBeforeWord(RecordRun& rec, uint64_t base);
void FinishTimedRecording(RecordRun& rec);

// The record file takes a trigger segment at this element: online, recording
// (record flag set, header written, the block recorded). A trigger that
// fires while it does not still plays its sound and raises its alarm.
bool FileTriggerTargetOpen(const RecordRun& rec, bool online);

}  // namespace vx
