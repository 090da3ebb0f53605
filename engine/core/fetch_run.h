// Engine-private: not on the include path of the windows.
// The state of one run of the data fetch thread. Every concern keeps its part
// of a run here or in its own file, and declares the calls it offers a run in
// its own header; the fetch thread owns the FetchRun and passes it along.
//
// Thread: everything here runs on the data fetch thread unless noted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/element_stream.h"
#include "core/host.h"
#include "platform/background_sync.h"

struct S_DATA_FETCH_PARAM;

namespace vx {

class BlockSource;
class FileBlockSource;
class ApeRing;
class Decoder;
class IDecoderOutputs;

// Settings the decoder uses, fixed at the start of a run (online, the ITT
// captures follow the settings: FollowIttCapture).
struct DecodingSettings {
  uint32_t bitRateIndex = 2;
  uint32_t timeoutIndex = 0;
  bool captureAllItt = false;
  bool captureFirstNodeItt = false;
  bool circlink = false;
  uint32_t pageSize = 256;
  bool pacDataCapture = true;    // replay: the file's PAC-data flag
  bool bitRatePresent = true;    // replay: the file names its bit rate
};

// The replay settings of the decoder (bit rate, time-out, capture flags,
// network) and the start time, from the replayed file's information.
DecodingSettings ReplayDecodingSettings();
uint64_t ReplayStartTime();

struct FetchRun {
  bool online = false;           // RUN_ONLINE, else a replay
  bool recordFlag = false;       // this run writes a record file
  bool recordRequested = false;  // the run was asked to record (kept when the file fails)
  bool replayPointsEnabled = false;
  bool logStarted = false;       // "Logstart" written: the run's "Logend" pairs with it
  OwnerToken owner = kMainWindow;

  DecodingSettings settings;
  // Online: the settings generation at which the ITT captures in settings
  // were last compared with g_Parameters (they follow it during the run).
  uint64_t ittCaptureGeneration = 0;
  // An event mask for the adapter, sent at the block's end (outside the
  // block's section).
  std::optional<uint32_t> eventMaskDue;
  ElementClock clock;            // time stamps of this run; mirrored into g_TimeBase

  // Record file written online, file replayed in simulation.
  std::FILE* recordFile = nullptr;
  std::FILE* replayFile = nullptr;
  std::string replayPath;
  bool headerWritten = false;
  uint32_t blocksSinceFlush = 0;        // writes since the last flush (blocks, or post-trigger words)
  bool dataSyncDue = false;             // flushed: the data goes to the disk after the block's section
  // Syncs the record file's data on a thread of its own (null: the fetch
  // thread syncs itself, when that thread could not be had).
  std::unique_ptr<BackgroundDataSync> recordSync;
  std::vector<uint8_t> preTriggerRing;  // words kept before a trigger (record file target)
  uint16_t preTriggerIndex = 0;         // next word of the ring
  uint64_t preTriggerStart = 0;         // time base in effect before the ring's oldest word
  uint32_t lastTimedState = 1;
  bool blockRecorded = false;           // the current block goes to the file (header written)
  uint64_t baseBeforeWord = 0;          // time base before the word at hand (triggered recording)
  bool fileTriggerDone = false;         // a single triggered recording to the file has ended

  // Wrap schedule.
  uint16_t wrapCount = 0;
  uint64_t pacingClock = 0;      // ticks
  uint64_t lastReplayPointTime = 0;
  bool sliderRefresh = false;
  bool pollExtenderBox = false;  // the extender box is polled at the block's end
  bool reorganize = false;
  uint64_t pacingUntilMs = 0;    // replay pacing owed, slept after the block's section
  bool realtimeReplay = false;   // a replay keeps the recorded speed (the run's choice)

  // Replay: the header's node-map words are header data and are not decoded;
  // the file source skips the bytes from skipFrom to skipTo. The header
  // reader notes where it found the node map (-1: the header has none).
  long replaySkipFrom = -1;
  long replaySkipTo = -1;
  long headerNodeMapFrom = -1;
  long headerNodeMapTo = -1;

  // Alarm and extender box.
  bool alarmRequested = false;   // an element of this block asked for the alarm
  uint64_t alarmResetTime = 0;   // ticks, 0 = none
  uint32_t extenderBoxState = 0;

  // Per block.
  bool nodeTableChanged = false;
  bool allNodesOut = false;
  bool blockHasTraffic = false;

  // Trigger pane: refreshed once for the current trigger.
  bool triggerPaneShown = false;
  uint32_t triggerState = 0;     // 0 armed, 1 a trigger occurred, 2 post-trigger
  bool preTriggerWrapped = false;
  // External-input latches of the trigger pre-conditions (TTL, opto).
  bool ttlLatch = false;
  bool optoLatch = false;

  // Alarm settings as of the last block (taken at the end of the block's section).
  uint32_t alarmResetMode = 0;
  uint32_t alarmResetSeconds = 10;

  BlockSource* source = nullptr;
  // The replayed file's source once the run reads it: the file's position
  // (replay points, a restart) is then asked of it, never of the stream.
  FileBlockSource* replaySource = nullptr;

  // Decoder of this run (created by DecoderStartRun), the ring it stores
  // into (null: the program's ring) and its outputs (set before DecoderStartRun).
  std::shared_ptr<Decoder> decoder;
  ApeRing* apeRing = nullptr;
  IDecoderOutputs* outputs = nullptr;
  uint16_t postTriggerCount = 0;  // elements counted since the trigger
};

}  // namespace vx
