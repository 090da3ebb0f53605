// Engine-private: not on the include path of the windows.
// Reading a fingerprint file into a table, before it is applied to the engine
// under its lock. Private to the fingerprint engine.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fingerprint/fingerprint_file.h"

namespace vx {

// What a file holds: the header values it gave and its records, one per pair
// (a later record for a pair replaces an earlier one). The table is sized by
// the pairs, so no file can make it grow further.
struct ParsedFingerPrint {
  std::optional<std::string> date;
  std::optional<std::string> description;
  std::optional<int32_t> toleranceNs;
  std::optional<int32_t> precisionNs;
  std::optional<std::string> location;
  std::optional<std::string> bitRate;

  std::vector<uint8_t> present = std::vector<uint8_t>(CFingerPrint::kPairs, 0);
  std::vector<FingerPrintRecord> records = std::vector<FingerPrintRecord>(CFingerPrint::kPairs);

  void Put(const FingerPrintRecord& r) {
    const std::size_t p = (static_cast<std::size_t>(r.Sid) << 8) | r.Did;
    present[p] = 1;
    records[p] = r;
  }
};

// Reads an open file to its end. Lines are taken in pieces of at most 1,022
// characters (a longer line is handled piece by piece). False on a read error.
bool ParseFingerPrintStream(std::FILE* file, ParsedFingerPrint& parsed);

// Handles one piece of a line (with its line end, if any).
void ParseFingerPrintLine(std::string_view piece, ParsedFingerPrint& parsed);

}  // namespace vx
