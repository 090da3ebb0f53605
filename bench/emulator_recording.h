// The recording the throughput benchmarks share: the emulator's default
// network at 10 Mbit/s (every token pass, first-node words and packet data
// captured), written once as a record file in the private temporary folder
// and kept in memory as its element words. Size: VX_BENCH_REPLAY_MB
// (default 256).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/element_stream.h"

namespace vx::bench {

struct Recording {
  std::string path;             // the record file; empty when it could not be written
  std::vector<uint32_t> words;  // its element words as in the file (little-endian)
  uint64_t wraps = 0;
};

const Recording& TheRecording();

// The first count words (all when fewer) as raw elements.
std::vector<S_RAW_ELEMENT> RawElements(std::span<const uint32_t> words);

}  // namespace vx::bench
