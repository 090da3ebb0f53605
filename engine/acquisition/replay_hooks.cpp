// The record file's part of a run: the replayed file's header at the start,
// its decoding settings, the trailer of a written file and the reorganize at
// the end.
#include "acquisition/replay_hooks.h"
#include "core/host.h"
#include "core/run_faults.h"
#include "core/run_state.h"
#include "core/string_ids.h"
#include "files/record_file.h"
#include "files/record_to_file.h"
#include "platform/regular_file.h"

namespace vx {

bool ReadReplayHeader(FetchRun& run) {
  S_FILE_INFO info{};
  RecordNodeMapExtent nodeMap;
  if (!run.replayFile || !ReadRecordFileHeader(run.replayFile, info, &nodeMap)) return false;
  g_FileInfo.Set(info);
  run.headerNodeMapFrom = static_cast<long>(nodeMap.from);
  run.headerNodeMapTo = static_cast<long>(nodeMap.to);
  run.clock.SetBase(info.StartTime);
  return true;
}

void ReorganizeReplayedFile(FetchRun& run) {
  const ReorganizeResult r =
      ReorganizeRecordFile(run.replayPath, NodeStatesSnapshot(), ReplayPointsSnapshot(), g_TimeBase.load());
  if (!r.opened) g_bReorganizeRecordFile.store(0);
  if (!r.done) PostRunError(ids::kReorganizeFailed);
}

void FinishRecordFile(FetchRun& run) {
  if (!run.recordFile || !SettleRecordFileSyncs(run)) return;
  const std::vector<S_REPLAY_POINT> points = ReplayPointsSnapshot();
  bool ok = WriteTrailer(run.recordFile, NodeStatesSnapshot(), points);
  ok = WriteEndTime(run.recordFile, g_TimeBase.load()) && ok;
  ok = std::fflush(run.recordFile) == 0 && ok;
  ok = ok && SyncFileData(fileno(run.recordFile));  // the finished recording is on the disk
  if (!ok) PostRunError(ids::kWriteErrorDiskFull);
}

}  // namespace vx
