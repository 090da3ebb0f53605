// Engine-private: not on the include path of the windows.
// The record file's part of a run: the file written online, its flushing
// and syncing, timed recording, and the pre-trigger word ring and
// post-trigger count of triggered recording to the file. Only the code of
// this folder writes it (record_to_file.h); the fetch thread holds it in its
// run and hands it over.
//
// Thread: the data fetch thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/background_sync.h"

namespace vx {

struct RecordRun {
  bool recordFlag = false;       // this run writes a record file
  bool recordRequested = false;  // the run was asked to record (kept when the file fails)
  bool replayPointsEnabled = false;

  std::FILE* recordFile = nullptr;
  bool headerWritten = false;
  uint32_t blocksSinceFlush = 0;        // writes since the last flush (blocks, or post-trigger words)
  bool dataSyncDue = false;             // flushed: the data goes to the disk after the block's section
  // Syncs the record file's data on a thread of its own (null: the fetch
  // thread syncs itself, when that thread could not be had).
  std::unique_ptr<BackgroundDataSync> recordSync;
  std::vector<uint8_t> preTriggerRing;  // words kept before a trigger (record file target)
  uint16_t preTriggerIndex = 0;         // next word of the ring
  bool preTriggerWrapped = false;       // the ring is full: its oldest word is at preTriggerIndex
  uint64_t preTriggerStart = 0;         // time base in effect before the ring's oldest word
  uint16_t postTriggerCount = 0;        // post-trigger words written since the trigger
  uint32_t lastTimedState = 1;
  bool timedEndWritten = false;         // the timed window ended the recording (the file stays open to the run's end)
  bool blockRecorded = false;           // the current block goes to the file (header written)
  uint64_t baseBeforeWord = 0;          // time base before the word at hand (triggered recording)
  bool fileTriggerDone = false;         // a single triggered recording to the file has ended
};

}  // namespace vx
