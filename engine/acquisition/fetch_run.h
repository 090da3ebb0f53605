// Engine-private: not on the include path of the windows.
// The state of one run of the data fetch thread, composed of the parts the
// concerns own: the decoder's part (decode, with the trigger's, the alarm's
// and the record file's parts it hands on), the log's part (files), and
// acquisition's own: the owner, the block source, the replayed file, pacing
// and the wrap schedule. Each part is written only by its concern's calls;
// the fetch thread owns the FetchRun and passes each concern its part.
//
// Thread: everything here runs on the data fetch thread unless noted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "core/host.h"
#include "decode/decode_run.h"
#include "files/log_run.h"

namespace vx {

class BlockSource;
class FileBlockSource;

struct FetchRun : DecodeRun {
  OwnerToken owner = kMainWindow;

  // An event mask for the adapter, sent at the block's end (outside the
  // block's section).
  std::optional<uint32_t> eventMaskDue;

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
  bool realtimeReplay = false;   // a replay keeps the recorded speed (the run's choice)

  // Replay: the header's node-map words are header data and are not decoded;
  // the file source skips the bytes from skipFrom to skipTo. The header
  // reader notes where it found the node map (-1: the header has none).
  long replaySkipFrom = -1;
  long replaySkipTo = -1;
  long headerNodeMapFrom = -1;
  long headerNodeMapTo = -1;

  BlockSource* source = nullptr;
  // The replayed file's source once the run reads it: the file's position
  // (replay points, a restart) is then asked of it, never of the stream.
  FileBlockSource* replaySource = nullptr;

  // The log's part (files).
  LogRun log;
};

}  // namespace vx
