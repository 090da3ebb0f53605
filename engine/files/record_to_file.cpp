// Recording to file on the data fetch thread: the header at the first
// recorded block, plain and timed recording of whole blocks, triggered
// recording (pre-trigger word ring, segments, post-trigger words), and the
// end of a timed recording. A failed write abandons the file: the error is
// posted once, recording ends for the run, capture goes on; what was written
// stays readable.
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
#include "core/run_faults.h"
#include "core/run_state.h"
#include "core/string_ids.h"
#include "core/timed_recording.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "files/record_to_file.h"
#include "network/node_state.h"
#include "platform/regular_file.h"

namespace vx {

namespace {

constexpr uint32_t kBlocksPerFlush = 100;
constexpr uint32_t kTriggerWordsPerFlush = 1000;

// The file is abandoned after a failed write; the part written stays.
void AbortRecordFile(FetchRun& run) {
  if (run.recordFile) {
    std::fclose(run.recordFile);
    run.recordFile = nullptr;
  }
  if (run.recordSync) run.recordSync->Abandon();  // ended with the run
  run.recordFlag = false;
  run.blockRecorded = false;
  run.replayPointsEnabled = false;
  PostRunError(ids::kWriteErrorDiskFull);
}

bool Write(FetchRun& run, const uint8_t* bytes, std::size_t n) {
  if (!run.recordFile) return false;
  if (n == 0 || std::fwrite(bytes, 1, n, run.recordFile) == n) return true;
  AbortRecordFile(run);
  return false;
}

bool Write(FetchRun& run, const std::vector<uint8_t>& bytes) { return Write(run, bytes.data(), bytes.size()); }

bool Flush(FetchRun& run) {
  run.blocksSinceFlush = 0;
  if (run.recordFile && std::fflush(run.recordFile) == 0) {
    run.dataSyncDue = true;
    return true;
  }
  AbortRecordFile(run);
  return false;
}

bool TriggeredToFile(const S_TRIGGER_SETTINGS& t) { return t.TriggerActive != 0 && t.TriggerTarget == 0; }

bool WriteHeader(FetchRun& run, bool withNodeList) {
  const RecordHeaderSource src = RecordHeaderFromSettings(g_Parameters, run.clock.Base(), g_GlobalNodeMap.Get(),
                                                          g_AdapterIdentity.Get());
  std::vector<uint8_t> bytes = BuildRecordFileHeader(src);
  if (withNodeList) {
    const std::vector<uint8_t> list = BuildNodeList(g_NodeStatesLive);
    bytes.insert(bytes.end(), list.begin(), list.end());
  }
  return Write(run, bytes);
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

std::size_t RingWords(const FetchRun& run) { return run.preTriggerRing.size() / kRawElementSize; }

// Armed: the word goes into the pre-trigger ring. The ring's start time is
// the time base in effect before its oldest word.
void KeepPreTriggerWord(FetchRun& run, const S_RAW_ELEMENT& word, uint64_t baseBefore) {
  const std::size_t size = RingWords(run);
  if (size == 0) return;
  if (run.preTriggerIndex >= size) run.preTriggerIndex = 0;
  uint8_t* slot = &run.preTriggerRing[std::size_t{run.preTriggerIndex} * kRawElementSize];
  if (run.preTriggerWrapped) {
    if (slot[0] == ELEM_TIME_WRAP) run.preTriggerStart += kWrapTicks;  // the oldest word leaves the ring
  } else if (run.preTriggerIndex == 0) {
    run.preTriggerStart = baseBefore;
  }
  WriteRawElement(slot, word);
  run.preTriggerIndex = static_cast<uint16_t>((run.preTriggerIndex + 1u) % size);
  if (run.preTriggerIndex == 0) run.preTriggerWrapped = true;
}

// The trigger occurred: segment head (start time, node list) and the ring's
// words, oldest first, in one write. An empty ring starts at the triggering
// word's time base.
bool WriteSegmentHead(FetchRun& run, uint64_t baseBefore) {
  const std::size_t size = RingWords(run);
  const bool empty = !run.preTriggerWrapped && run.preTriggerIndex == 0;
  const uint64_t start = empty || size == 0 ? baseBefore : run.preTriggerStart;
  std::vector<uint8_t> bytes = BuildTimeWords(META_START_TIME_0, start);
  const std::vector<uint8_t> list = BuildNodeList(g_NodeStatesLive);
  bytes.insert(bytes.end(), list.begin(), list.end());
  if (size > 0) {
    const std::size_t index = std::min<std::size_t>(run.preTriggerIndex, size);
    const std::size_t count = run.preTriggerWrapped ? size : index;
    const std::size_t first = run.preTriggerWrapped ? index % size : 0;
    for (std::size_t i = 0; i < count; ++i) {
      const uint8_t* w = &run.preTriggerRing[((first + i) % size) * kRawElementSize];
      bytes.insert(bytes.end(), w, w + kRawElementSize);
    }
  }
  run.preTriggerWrapped = false;
  run.preTriggerIndex = 0;
  return Write(run, bytes);
}

void PostTriggerWord(FetchRun& run, const S_RAW_ELEMENT& word, const S_TRIGGER_SETTINGS& t) {
  ++run.blocksSinceFlush;
  if (CountsAfterTrigger(word.Code)) ++run.postTriggerCount;
  uint8_t bytes[kRawElementSize];
  WriteRawElement(bytes, word);
  if (!Write(run, bytes, sizeof bytes)) return;
  if (t.PostTrigger != kPostTriggerInfinite && run.postTriggerCount >= t.PostTrigger) {
    run.triggerState = 0;
    run.postTriggerCount = 0;
    run.preTriggerStart = 0;
    if (!t.MultiTrigger) {
      run.fileTriggerDone = true;
      g_bStopDataFetch.store(1);
    }
  }
  if (run.blocksSinceFlush >= kTriggerWordsPerFlush) Flush(run);
}

}  // namespace

void RecordBlock(FetchRun& run, const S_DRV_DATA_BLOCK& block) {
  run.baseBeforeWord = run.clock.Base();
  run.blockRecorded = false;
  if (!run.recordFile) return;
  const uint32_t previous = run.lastTimedState;
  const uint32_t state = GetTimedRecordingState(g_RecordTimedRecording, run.clock.Base());
  if (state == kTimedOff || state == kTimedRecording) {
    const bool triggered = TriggeredToFile(g_Parameters.TriggerSettings);
    bool ok = true;
    if (!run.headerWritten) {
      ok = WriteHeader(run, !triggered);
      run.headerWritten = ok;
    }
    if (ok && !triggered) {
      ok = Write(run, block.Payload.data(), std::min<std::size_t>(block.Length, block.Payload.size()));
      if (ok && ++run.blocksSinceFlush >= kBlocksPerFlush) ok = Flush(run);
    }
    run.blockRecorded = ok;
  } else if (state == kTimedFinished) {
    g_bStopDataFetch.store(1);
    run.recordFlag = false;
    if (previous == kTimedRecording) {
      const bool ok = Write(run, BuildTimeWords(META_END_TIME_0, run.clock.Base()));
      if (run.recordFile) {
        if (std::fclose(run.recordFile) != 0 && ok) PostRunError(ids::kWriteErrorDiskFull);
        run.recordFile = nullptr;
      }
      g_RecordTimedRecording.TimedActive = 0;
    }
  }
  if (state != previous) Host().Notify(WindowNotice::Indicator, 6);
  run.lastTimedState = state;
}

bool TriggeredRecordingMayAct(const FetchRun& run) {
  // Each condition, once false, stays false until the next block's RecordBlock.
  return TriggeredToFile(g_Parameters.TriggerSettings) && FileTriggerTargetOpen(run);
}

void HandleTriggeredRecordingElement(FetchRun& run, const S_RAW_ELEMENT& word) {
  // The decoder has already moved the time base by this word.
  const uint64_t before = run.baseBeforeWord;
  run.baseBeforeWord = run.clock.Base();
  const S_TRIGGER_SETTINGS& t = g_Parameters.TriggerSettings;
  if (!TriggeredToFile(t) || !FileTriggerTargetOpen(run)) return;
  switch (run.triggerState) {
    case 0:
      KeepPreTriggerWord(run, word, before);
      break;
    case 1:
      if (!WriteSegmentHead(run, before)) break;
      run.triggerState = 2;
      run.postTriggerCount = 0;
      PostTriggerWord(run, word, t);
      break;
    case 2:
      PostTriggerWord(run, word, t);
      break;
    default:
      break;
  }
}

void SyncRecordFileData(FetchRun& run) {
  if (run.recordSync && run.recordFile && run.recordSync->Failed()) {
    AbortRecordFile(run);
    return;
  }
  if (!run.dataSyncDue) return;
  run.dataSyncDue = false;
  if (!run.recordFile) return;
  if (run.recordSync) {
    run.recordSync->Request();
  } else if (!SyncFileData(fileno(run.recordFile))) {
    AbortRecordFile(run);
  }
}

bool SettleRecordFileSyncs(FetchRun& run) {
  if (!run.recordSync || run.recordSync->WaitIdle()) return true;
  AbortRecordFile(run);
  return false;
}

void FinishTimedRecording(FetchRun& run) {
  const uint32_t last = run.lastTimedState;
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
