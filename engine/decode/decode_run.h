// Engine-private: not on the include path of the windows.
// The decoder's part of a run and the parts it hands on: the decoding
// settings, the time stamps, the decoder and its ring and outputs, the
// block's node-table flags (decode), the trigger's and the alarm's part
// (decode) and the record file's part (files, written only by its calls).
// The fetch thread's run (acquisition) composes it with the parts of its
// own and passes it to the decoder's calls.
//
// Thread: everything here runs on the data fetch thread unless noted.
#pragma once

#include <cstdint>
#include <memory>

#include "core/run_basis.h"
#include "core/element_stream.h"
#include "decode/trigger_run.h"
#include "files/record_run.h"

namespace vx {

class ApeRing;
class Decoder;
class IDecoderOutputs;

struct DecodeRun : RunBasis {
  DecodingSettings settings;
  // Online: the settings generation at which the ITT captures in settings
  // were last compared with g_Parameters (they follow it during the run).
  uint64_t ittCaptureGeneration = 0;

  // The record file written online (files): the decoder hands it to files'
  // calls for triggered recording.
  RecordRun record;

  // The trigger's and the alarm's part (decode).
  TriggerRun trigger;
  AlarmRun alarm;

  // Per block.
  bool nodeTableChanged = false;
  bool allNodesOut = false;
  bool blockHasTraffic = false;

  // Decoder of this run (created by DecoderStartRun), the ring it stores
  // into (null: the program's ring) and its outputs (set by UseDecoderOutputs
  // before DecoderStartRun).
  std::shared_ptr<Decoder> decoder;
  ApeRing* apeRing = nullptr;
  IDecoderOutputs* outputs = nullptr;
};

}  // namespace vx
