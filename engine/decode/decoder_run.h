// Engine-private: not on the include path of the windows.
// What the decoder offers a run: its start, the words of a block, the
// flushes of the wrap schedule, the trigger pane, and the node states and
// figures that go through the run's decoder.
//
// Thread: the data fetch thread, inside the block's ParamsMutex section.
#pragma once

#include <cstdint>
#include <optional>

#include "decode/decode_run.h"

namespace vx {

// Before DecoderStartRun: the settings the run fixes (online, the ITT
// captures follow the settings from the generation given), and the outputs
// it serves.
void FixDecodingSettings(DecodeRun& run, const DecodingSettings& settings, uint64_t ittCaptureGeneration = 0);
void UseDecoderOutputs(DecodeRun& run, IDecoderOutputs& outputs);
// State reset and settings fixed at run start.
void DecoderStartRun(DecodeRun& run);
// Before each block: the block's node-table flags cleared. A node list
// read from the stream's meta words changes the node table too.
void BeginDecodeBlock(DecodeRun& run);
inline void MarkNodeTableChanged(DecodeRun& run) { run.nodeTableChanged = true; }
// One element word; the pending log entry written after each element.
void DecodeElement(DecodeRun& run, const S_RAW_ELEMENT& word);
void WritePendingLogEntry(DecodeRun& run);
// The whole words of a block, each decoded and followed by its pending log
// entry, the trigger pane refresh and the triggered recording (inside the
// block's section).
void DecodeBlockWords(DecodeRun& run, const S_DRV_DATA_BLOCK& block);
// Online, at the end of a block's section: when the settings were written
// since the run last looked (the settings generation moved) and their ITT
// captures differ from the run's, the run and its decoder take them; the
// event mask the adapter is to get then is returned (the extender box state
// kept). Nothing in a replay, whose captures are the file's.
std::optional<uint32_t> FollowIttCapture(DecodeRun& run);
// The decoder's flushes by the bit-rate flush delays, on every wrap.
void DecoderWrapFlush(DecodeRun& run);

// The trigger pane is refreshed after each element while a trigger is shown
// (once per trigger); cleared when the user acknowledged it.
void RefreshTriggerIndicator(DecodeRun& run);

// Node lists of a record file: a recorded state; the end of the list.
void ApplyRecordedNodeState(DecodeRun& run, uint8_t node, uint16_t state);
void RecordedNodeListEnd(DecodeRun& run);
// The net map's figures of the statistics job and the run's end, as the
// run's decoder has them: the per-cent table and row maxima (while the net
// map shows a statistic) and the token hold times.
void PublishRunNodeFigures(const DecodeRun& run);

}  // namespace vx
