// Recording to file on the data fetch thread: the header at the first
// recorded block, plain and timed recording of whole blocks, triggered
// recording (pre-trigger word ring, segments, post-trigger words), and the
// end of a timed recording (its end time; the run's end, which follows,
// syncs and closes the file). A failed write abandons the file: the error
// is posted once, recording ends for the run, capture goes on; what was
// written stays readable.
//
// Thread: the data fetch thread, inside the block's ParamsMutex section
// (FinishTimedRecording takes it itself at the run's end; SyncRecordFileData
// runs after the section and leaves the waiting for the disk to the record
// file's sync thread).
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/host.h"
#include "core/parameters.h"
#include "core/replay_points.h"
#include "core/run_faults.h"
#include "core/run_state.h"
#include "core/string_ids.h"
#include "core/timed_recording.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "files/record_file_names.h"
#include "files/record_to_file.h"
#include "network/node_state.h"

namespace vx {

// The one way into a run's record state: defined here only, so only this
// file writes it.
struct RecordRunAccess {
  using State = RecordRun::State;
  static State& Of(RecordRun& run) { return run.state_; }
  static const State& Of(const RecordRun& run) { return run.state_; }
};

namespace {

using RecordState = RecordRunAccess::State;

constexpr uint32_t kBlocksPerFlush = 100;
constexpr uint32_t kTriggerWordsPerFlush = 1000;

// The file is abandoned after a failed write; the part written stays.
void AbortRecordFile(RecordState& rec) {
  rec.file.Close();
  if (rec.recordSync) rec.recordSync->Abandon();  // ended with the run
  rec.recordFlag = false;
  rec.blockRecorded = false;
  rec.replayPointsEnabled = false;
  PostRunError(ids::kWriteErrorDiskFull);
}

bool Write(RecordState& rec, const uint8_t* bytes, std::size_t n) {
  if (!rec.file.IsOpen()) return false;
  if (rec.file.Write({bytes, n})) return true;
  AbortRecordFile(rec);
  return false;
}

bool Write(RecordState& rec, const std::vector<uint8_t>& bytes) { return Write(rec, bytes.data(), bytes.size()); }

bool Flush(RecordState& rec) {
  rec.blocksSinceFlush = 0;
  if (rec.file.Flush()) {
    rec.dataSyncDue = true;
    return true;
  }
  AbortRecordFile(rec);
  return false;
}

bool TriggeredToFile(const S_TRIGGER_SETTINGS& t) { return t.TriggerActive != 0 && t.TriggerTarget == 0; }

bool WriteHeader(RecordState& rec, uint64_t base, bool withNodeList) {
  const RecordHeaderSource src = RecordHeaderFromSettings(g_Parameters, base, g_GlobalNodeMap.Get(),
                                                          g_AdapterIdentity.Get());
  std::vector<uint8_t> bytes = BuildRecordFileHeader(src);
  if (withNodeList) {
    const std::vector<uint8_t> list = BuildNodeList(g_NodeStatesLive);
    bytes.insert(bytes.end(), list.begin(), list.end());
  }
  return Write(rec, bytes);
}

// Element codes that count as post-trigger words.
bool CountsAfterTrigger(uint8_t code) {
  switch (code) {
    case ELEM_ITT: case ELEM_FBE: case ELEM_ACK: case ELEM_NAK: case ELEM_RECON: case ELEM_PAC_START:
    case ELEM_ITT_FIRST_NODE: case ELEM_UNKNOWN_START: case ELEM_TIME_WRAP:
      return true;
    default:
      return false;
  }
}

std::size_t RingWords(const RecordState& rec) { return rec.preTriggerRing.size() / kRawElementSize; }

// Armed: the word goes into the pre-trigger ring. The ring's start time is
// the time base in effect before its oldest word.
void KeepPreTriggerWord(RecordState& rec, const S_RAW_ELEMENT& word, uint64_t baseBefore) {
  const std::size_t size = RingWords(rec);
  if (size == 0) return;
  if (rec.preTriggerIndex >= size) rec.preTriggerIndex = 0;
  uint8_t* slot = &rec.preTriggerRing[std::size_t{rec.preTriggerIndex} * kRawElementSize];
  if (rec.preTriggerWrapped) {
    if (slot[0] == ELEM_TIME_WRAP) rec.preTriggerStart += kWrapTicks;  // the oldest word leaves the ring
  } else if (rec.preTriggerIndex == 0) {
    rec.preTriggerStart = baseBefore;
  }
  WriteRawElement(slot, word);
  rec.preTriggerIndex = static_cast<uint16_t>((rec.preTriggerIndex + 1u) % size);
  if (rec.preTriggerIndex == 0) rec.preTriggerWrapped = true;
}

// The trigger occurred: segment head (start time, node list) and the ring's
// words, oldest first, in one write. An empty ring starts at the triggering
// word's time base.
bool WriteSegmentHead(RecordState& rec, uint64_t baseBefore) {
  const std::size_t size = RingWords(rec);
  const bool empty = !rec.preTriggerWrapped && rec.preTriggerIndex == 0;
  const uint64_t start = empty || size == 0 ? baseBefore : rec.preTriggerStart;
  std::vector<uint8_t> bytes = BuildTimeWords(META_START_TIME_0, start);
  const std::vector<uint8_t> list = BuildNodeList(g_NodeStatesLive);
  bytes.insert(bytes.end(), list.begin(), list.end());
  if (size > 0) {
    const std::size_t index = std::min<std::size_t>(rec.preTriggerIndex, size);
    const std::size_t count = rec.preTriggerWrapped ? size : index;
    const std::size_t first = rec.preTriggerWrapped ? index % size : 0;
    for (std::size_t i = 0; i < count; ++i) {
      const uint8_t* w = &rec.preTriggerRing[((first + i) % size) * kRawElementSize];
      bytes.insert(bytes.end(), w, w + kRawElementSize);
    }
  }
  rec.preTriggerWrapped = false;
  rec.preTriggerIndex = 0;
  return Write(rec, bytes);
}

// Returns the trigger state after the word: 0 once the post-trigger words
// are done, else 2.
uint32_t PostTriggerWord(RecordState& rec, const S_RAW_ELEMENT& word, const S_TRIGGER_SETTINGS& t) {
  ++rec.blocksSinceFlush;
  if (CountsAfterTrigger(word.Code)) ++rec.postTriggerCount;
  uint8_t bytes[kRawElementSize];
  WriteRawElement(bytes, word);
  if (!Write(rec, bytes, sizeof bytes)) return 2;
  uint32_t state = 2;
  if (t.PostTrigger != kPostTriggerInfinite && rec.postTriggerCount >= t.PostTrigger) {
    state = 0;
    rec.postTriggerCount = 0;
    rec.preTriggerStart = 0;
    if (!t.MultiTrigger) {
      rec.fileTriggerDone = true;
      g_bStopDataFetch.store(1);
    }
  }
  if (rec.blocksSinceFlush >= kTriggerWordsPerFlush) Flush(rec);
  return state;
}

bool TargetOpen(const RecordState& rec, bool online) {
  return online && rec.recordFlag && rec.file.IsOpen() && rec.headerWritten && rec.blockRecorded &&
         !rec.fileTriggerDone;
}

// At the run's end, before the trailer: waits for the syncs asked for (one
// sync serves all asked for before it, so at most one follows the one under
// way); a failed one abandons the file (false) as during the run.
bool SettleSyncs(RecordState& rec) {
  if (!rec.recordSync || rec.recordSync->WaitIdle()) return true;
  AbortRecordFile(rec);
  return false;
}

}  // namespace

void BeginRecordRun(RecordRun& run, bool record, std::size_t preTriggerWords) {
  RecordState& rec = RecordRunAccess::Of(run);
  rec.recordFlag = record;
  rec.recordRequested = record;
  rec.replayPointsEnabled = record;
  if (preTriggerWords > 0) rec.preTriggerRing.assign(preTriggerWords * kRawElementSize, 0);
}

void OpenRecordFile(RecordRun& run, const std::string& path, const std::string& replayPath) {
  RecordState& rec = RecordRunAccess::Of(run);
  // Never written over the file chosen for replay (the front ends refuse
  // such a run before it starts).
  if (!RecordFileOverwritingReplayFile(path, replayPath).empty()) {
    PostToMainDlg(WM_ERROR_BOX, ids::kRecordFileNotOpened);
    rec.recordFlag = false;
    rec.replayPointsEnabled = false;
    return;
  }
  if (!rec.file.Open(path)) {
    PostRunError(ids::kRecordFileNotOpened);
    rec.recordFlag = false;
    rec.replayPointsEnabled = false;
    return;
  }
  rec.recordSync = rec.file.StartBackgroundSync();
}

void CollectReplayPoints(RecordRun& run) { RecordRunAccess::Of(run).replayPointsEnabled = true; }

void EndRecordRun(RecordRun& run) {
  RecordState& rec = RecordRunAccess::Of(run);
  // A recording that goes on gets its trailer here; one that its timed
  // window ended has its end time already (a failed write has closed the
  // file, so an open file is one of the two).
  if (rec.file.IsOpen() && SettleSyncs(rec)) {
    bool ok = true;
    if (rec.recordFlag) {
      const std::vector<S_REPLAY_POINT> points = ReplayPointsSnapshot();
      ok = rec.file.WriteEnd(NodeStatesSnapshot(), points, g_TimeBase.load());
    }
    ok = rec.file.Flush() && ok;
    ok = ok && rec.file.SyncData();  // the finished recording is on the disk
    if (!ok) PostRunError(ids::kWriteErrorDiskFull);
  }
  rec.file.Close();
  rec.recordSync.reset();  // after the syncs asked for
  rec.preTriggerRing.clear();
  rec.preTriggerRing.shrink_to_fit();
}

void RecordBlock(RecordRun& run, const ElementClock& clock, const S_DRV_DATA_BLOCK& block) {
  RecordState& rec = RecordRunAccess::Of(run);
  rec.baseBeforeWord = clock.Base();
  rec.blockRecorded = false;
  if (!rec.file.IsOpen()) return;
  const uint32_t previous = rec.lastTimedState;
  const uint32_t state = GetTimedRecordingState(g_RecordTimedRecording, clock.Base());
  if (state == kTimedOff || state == kTimedRecording) {
    const bool triggered = TriggeredToFile(g_Parameters.TriggerSettings);
    bool ok = true;
    if (!rec.headerWritten) {
      ok = WriteHeader(rec, clock.Base(), !triggered);
      rec.headerWritten = ok;
    }
    if (ok && !triggered) {
      ok = Write(rec, block.Payload.data(), std::min<std::size_t>(block.Length, block.Payload.size()));
      if (ok && ++rec.blocksSinceFlush >= kBlocksPerFlush) ok = Flush(rec);
    }
    rec.blockRecorded = ok;
  } else if (state == kTimedFinished) {
    g_bStopDataFetch.store(1);
    rec.recordFlag = false;
    if (previous == kTimedRecording) {
      // The recording ends with its end time. The run ends after this block:
      // its end syncs the file and closes it, outside the block's section,
      // as every other end of a recording does.
      Write(rec, BuildTimeWords(META_END_TIME_0, clock.Base()));
      g_RecordTimedRecording.TimedActive = 0;
    }
  }
  if (state != previous) Host().Notify(WindowNotice::Indicator, 6);
  rec.lastTimedState = state;
}

bool TriggeredRecordingMayAct(const RecordRun& run, bool online) {
  // Each condition, once false, stays false until the next block's RecordBlock.
  return TriggeredToFile(g_Parameters.TriggerSettings) && TargetOpen(RecordRunAccess::Of(run), online);
}

bool FileTriggerTargetOpen(const RecordRun& run, bool online) { return TargetOpen(RecordRunAccess::Of(run), online); }

void KeepBaseBeforeWord(RecordRun& run, uint64_t base) { RecordRunAccess::Of(run).baseBeforeWord = base; }

uint32_t HandleTriggeredRecordingElement(RecordRun& run, bool online, const ElementClock& clock, uint32_t triggerState,
                                         const S_RAW_ELEMENT& word) {
  RecordState& rec = RecordRunAccess::Of(run);
  // The decoder has already moved the time base by this word.
  const uint64_t before = rec.baseBeforeWord;
  rec.baseBeforeWord = clock.Base();
  const S_TRIGGER_SETTINGS& t = g_Parameters.TriggerSettings;
  if (!TriggeredToFile(t) || !TargetOpen(rec, online)) return triggerState;
  switch (triggerState) {
    case 0:
      KeepPreTriggerWord(rec, word, before);
      return 0;
    case 1:
      if (!WriteSegmentHead(rec, before)) return 1;
      rec.postTriggerCount = 0;
      return PostTriggerWord(rec, word, t);
    case 2:
      return PostTriggerWord(rec, word, t);
    default:
      return triggerState;
  }
}

void SyncRecordFileData(RecordRun& run) {
  RecordState& rec = RecordRunAccess::Of(run);
  if (rec.recordSync && rec.file.IsOpen() && rec.recordSync->Failed()) {
    AbortRecordFile(rec);
    return;
  }
  if (!rec.dataSyncDue) return;
  rec.dataSyncDue = false;
  if (!rec.file.IsOpen()) return;
  if (rec.recordSync) {
    rec.recordSync->Request();
  } else if (!rec.file.SyncData()) {
    AbortRecordFile(rec);
  }
}


void FinishTimedRecording(RecordRun& run) {
  const uint32_t last = RecordRunAccess::Of(run).lastTimedState;
  if (last != kTimedRecording && last != kTimedFinished) return;
  {
    std::lock_guard lock(ParamsMutex());
    if (last == kTimedRecording) {
      g_RecordTimedRecording.TimedState = kTimedFinished;
      g_RecordTimedRecording.TimedToTime = static_cast<int64_t>(TicksToSeconds(g_TimeBase.load()));
    }
    g_RecordTimedRecording.TimedActive = 0;
  }
  Host().Notify(WindowNotice::Indicator, 6);
}

}  // namespace vx
