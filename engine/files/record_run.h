// Engine-private: not on the include path of the windows.
// The record file's part of a run: the file written online, its flushing
// and syncing, timed recording, and the pre-trigger word ring and
// post-trigger count of triggered recording to the file. Its state is
// private: only the calls of files/record_to_file.h write it (they reach it
// through RecordRunAccess, which only record_to_file.cpp defines); the
// other concerns read what they need below. The fetch thread holds it in
// its run and hands it over.
//
// Thread: the data fetch thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "files/record_output.h"
#include "platform/background_sync.h"

namespace vx {

class RecordRun {
 public:
  // This run writes a record file (cleared when the file fails or ends).
  bool Recording() const { return state_.recordFlag; }
  // The run was asked to record (kept when the file fails).
  bool Requested() const { return state_.recordRequested; }
  // Replay points are collected (a recording, or a replay to reorganize).
  bool ReplayPointsEnabled() const { return state_.replayPointsEnabled; }
  // The record file's position (-1: no file open).
  long FilePosition() const { return state_.file.Position(); }

 private:
  friend struct RecordRunAccess;

  struct State {
    bool recordFlag = false;
    bool recordRequested = false;
    bool replayPointsEnabled = false;

    RecordOutput file;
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
    bool blockRecorded = false;           // the current block goes to the file (header written)
    uint64_t baseBeforeWord = 0;          // time base before the word at hand (triggered recording)
    bool fileTriggerDone = false;         // a single triggered recording to the file has ended
  };
  State state_;
};

}  // namespace vx
