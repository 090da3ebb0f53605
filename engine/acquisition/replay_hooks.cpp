// The replayed file's part of a run: its header at the start, its decoding
// settings, and the reorganize at the end.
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

}  // namespace vx
