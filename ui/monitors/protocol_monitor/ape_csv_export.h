// The protocol monitor's text export: a semicolon-separated header line and
// one line per element that passes the view filter, oldest first, each line
// ended by a blank and CR LF. Numbers count every element from the oldest;
// time differences are taken against the element exported before. UTF-8.
//
// Any thread that may read the ring; the options are a copy of the settings.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "decode/ape_ring.h"
#include "decode/ape_trace_file.h"
#include "files/node_map.h"

namespace vx::ui {

struct ApeCsvOptions {
  uint16_t viewFilter = 0xFF;
  uint32_t nodeIdMode = 0;  // 0 decimal, 1 hexadecimal, 2 node descriptions
  NodeMapTable aliases{};
};
// The options from g_Parameters and g_NodeAlias.
ApeCsvOptions ApeCsvOptionsFromSettings();

std::string ApeCsvHeader();
// One element's line; previous is the element exported before (none for the
// first). data holds the PAC's kept bytes.
std::string ApeCsvLine(uint64_t number, const S_APE_ELEMENT& e, std::span<const uint8_t> data,
                       const S_APE_ELEMENT* previous, const ApeCsvOptions& options);

// The whole export of the ring through write; false as soon as write fails.
bool WriteApeCsv(const ApeRing& ring, const ApeCsvOptions& options, const ApeTraceWriteFn& write);

}  // namespace vx::ui
