// Engine-private: not on the include path of the windows.
// The state of one run of the data fetch thread, and the calls it makes into
// the modules it drives. Every module keeps its part of a run here or in its
// own file; the fetch thread owns the FetchRun and passes it along.
//
// Thread: everything here runs on the data fetch thread unless noted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/element_stream.h"
#include "core/host.h"
#include "platform/background_sync.h"

struct S_DATA_FETCH_PARAM;

namespace vx {

class BlockSource;
class FileBlockSource;
class ApeRing;
class Decoder;
class IDecoderOutputs;

// Settings the decoder uses, fixed at the start of a run.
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

struct FetchRun {
  bool online = false;           // RUN_ONLINE, else a replay
  bool recordFlag = false;       // this run writes a record file
  bool recordRequested = false;  // the run was asked to record (kept when the file fails)
  bool replayPointsEnabled = false;
  bool logStarted = false;       // "Logstart" written: the run's "Logend" pairs with it
  OwnerToken owner = kMainWindow;

  DecodingSettings settings;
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
  // into (null: the program's ring) and its outputs (null: the modules' hooks).
  std::shared_ptr<Decoder> decoder;
  ApeRing* apeRing = nullptr;
  IDecoderOutputs* outputs = nullptr;
  uint16_t postTriggerCount = 0;  // elements counted since the trigger
};

// ---------------------------------------------------------------------------
// Calls into the modules a run drives; each is implemented by its module.

// Data fetch thread: an error of the run, posted as its error box by string
// ID and kept among the run's faults (LastRunFaults).
void PostRunError(uint32_t stringId);

// Decoder: state reset and settings fixed at run start; one element word;
// the pending log entry written after each element.
void DecoderStartRun(FetchRun& run);
void DecodeElement(FetchRun& run, const S_RAW_ELEMENT& word);
void WritePendingLogEntry(FetchRun& run);
// The whole words of a block, each decoded and followed by its pending log
// entry, the trigger pane refresh and the triggered recording (inside the
// block's section).
void DecodeBlockWords(FetchRun& run, const S_DRV_DATA_BLOCK& block);

// Recording to file: an opened record file gets the block (header first,
// timed recording, flushing); an element is handled for triggered recording;
// the trailer closes the file at the run's end.
void RecordBlock(FetchRun& run, const S_DRV_DATA_BLOCK& block);
// After a flush, outside the block's section: the flushed data is written to
// the disk (fdatasync) by the record file's sync thread, so capture never
// waits for the disk. A failed sync, seen at the next block, abandons the
// file as a failed write does.
void SyncRecordFileData(FetchRun& run);
// At the run's end, before the trailer: waits for the syncs asked for; a
// failed one abandons the file (false) as during the run.
bool SettleRecordFileSyncs(FetchRun& run);
void HandleTriggeredRecordingElement(FetchRun& run, const S_RAW_ELEMENT& word);
// False when HandleTriggeredRecordingElement can do nothing for the rest of
// the block but keep the time base before the word (it stays false while
// the block's settings hold); the caller then sets baseBeforeWord itself.
bool TriggeredRecordingMayAct(const FetchRun& run);
void FinishRecordFile(FetchRun& run);
void FinishTimedRecording(FetchRun& run);

// Replay: the record-file header read at start (fills the file information,
// sets the time base); false when the file is corrupt.
bool ReadReplayHeader(FetchRun& run);
// Reorganizes the replayed file at the end of the replay.
void ReorganizeReplayedFile(FetchRun& run);
// The replay settings of the decoder (bit rate, time-out, capture flags, network).
DecodingSettings ReplayDecodingSettings();
uint64_t ReplayStartTime();

// Log store: the run-start reset and "Logstart"; "Logend" at the end, only
// for a run whose "Logstart" was written (a run's entries always pair).
void LogRunStart(FetchRun& run);
void LogRunEnd(FetchRun& run, uint64_t time);

// Statistics and node states (public: ResetStatistics and
// ResetStatisticsTimes in network/statistics.h, UpdateNodePercentages in
// network/node_figures.h).
void UpdateNodeLoad();
void ClearRunNodeTables();               // live, previous and published tables, node figures
// The net map's figures (network/node_figures.h) of the statistics job and
// the run's end: the per-cent table and row maxima (while the net map shows
// a statistic) and the decoder's token hold times, published as one
// snapshot. Inside the block's section (or holding ParamsMutex).
void PublishNodeFigures(const FetchRun& run);
void ClearNodeFigures();
void MarkAllNodesOut();                  // every live node out, previous = live
void PublishNodeTable(bool clearErrors); // clears Changed, copies live to published, posts
void CopyLiveNodesToPublished();
// Active (state 2 or 3) live nodes as a bitmap, bit n mod 8 of byte n / 8.
void LiveActiveNodes(uint8_t (&bitmap)[32]);
// A replay that starts at a replay point: nodes 1..255 state 3 where the
// bitmap has them, else 0, since the point's time.
void SetLiveNodesFromBitmap(const uint8_t (&bitmap)[32], uint64_t since);
// Counts the writes of live node states made outside the decoder (the three
// calls above and the clearing of the tables): the decoder reads the live
// states again when it changed. Data fetch thread.
uint64_t LiveNodeStateWrites();
// Node lists of a record file: a recorded state; the end of the list.
void ApplyRecordedNodeState(FetchRun& run, uint8_t node, uint16_t state);
void RecordedNodeListEnd(FetchRun& run);
// The statistics job (throughput, load, percentages), once per 305 wraps.
void RunStatisticsJob(FetchRun& run);
// The decoder's flushes by the bit-rate flush delays, on every wrap.
void DecoderWrapFlush(FetchRun& run);

// Triggers: the trigger pane is refreshed after each element while a
// trigger is shown (once per trigger); cleared when the user acknowledged it.
void RefreshTriggerIndicator(FetchRun& run);
// The record file takes a trigger segment at this element: online, recording
// (record flag set, header written, the block recorded). A trigger that
// fires while it does not still plays its sound and raises its alarm.
bool FileTriggerTargetOpen(const FetchRun& run);

// Plug-ins and fingerprint.
// (NotifyPluginsRunState is public: plugins/plugin_server.h.)
void SendRawBlockToPlugIns(const S_DRV_DATA_BLOCK& block);
void FeedBlockToFingerPrint(const S_DRV_DATA_BLOCK& block);

// Adapter driver (online only).
bool DrvGetData(S_DRV_DATA_BLOCK& block, OwnerToken owner);
bool DrvReset(OwnerToken owner);
bool DrvSetAlarmOutput(bool on);
bool DrvGetAlarmOutput(uint32_t* state, OwnerToken owner);

// Starts the bit-rate check thread; false when it could not be started.
bool StartBitRateCheckThread(uint32_t expectedBitRate);

}  // namespace vx
