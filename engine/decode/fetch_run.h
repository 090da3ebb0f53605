// Engine-private: not on the include path of the windows.
// The state of one run of the data fetch thread. The record file's part and
// the log's part belong to files and are written only by its calls, the
// trigger's and the alarm's part to decode; the
// fetch thread owns the FetchRun and passes each concern its part.
//
// Thread: everything here runs on the data fetch thread unless noted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "core/decoding_settings.h"
#include "core/element_stream.h"
#include "core/host.h"
#include "decode/trigger_run.h"
#include "files/log_run.h"
#include "files/record_run.h"

namespace vx {

class BlockSource;
class FileBlockSource;
class ApeRing;
class Decoder;
class IDecoderOutputs;

struct FetchRun {
  bool online = false;           // RUN_ONLINE, else a replay
  OwnerToken owner = kMainWindow;

  DecodingSettings settings;
  // Online: the settings generation at which the ITT captures in settings
  // were last compared with g_Parameters (they follow it during the run).
  uint64_t ittCaptureGeneration = 0;
  // An event mask for the adapter, sent at the block's end (outside the
  // block's section).
  std::optional<uint32_t> eventMaskDue;
  ElementClock clock;            // time stamps of this run; mirrored into g_TimeBase

  // The record file written online (files), the log's part (files).
  RecordRun record;
  LogRun log;

  // File replayed in simulation.
  std::FILE* replayFile = nullptr;
  std::string replayPath;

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

  // The trigger's and the alarm's part (decode).
  TriggerRun trigger;
  AlarmRun alarm;

  // Per block.
  bool nodeTableChanged = false;
  bool allNodesOut = false;
  bool blockHasTraffic = false;

  BlockSource* source = nullptr;
  // The replayed file's source once the run reads it: the file's position
  // (replay points, a restart) is then asked of it, never of the stream.
  FileBlockSource* replaySource = nullptr;

  // Decoder of this run (created by DecoderStartRun), the ring it stores
  // into (null: the program's ring) and its outputs (set before DecoderStartRun).
  std::shared_ptr<Decoder> decoder;
  ApeRing* apeRing = nullptr;
  IDecoderOutputs* outputs = nullptr;
};

}  // namespace vx
