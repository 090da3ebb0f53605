// The protocol monitor's search: its criteria, the parsing of the data
// pattern and position texts, the byte-pattern test and the walk through
// the element ring. No widgets: the search dialog and the window use it.
//
// Any thread that may read the ring; the window calls it on the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decode/ape_ring.h"

namespace vx::ui {

// The eleven values the search dialog edits and the window remembers.
struct ApeSearchCriteria {
  bool timeout = false;     // "above elements with timeout"
  int direction = 0;        // 0 forward, 1 backward
  int kind = 0;             // radio index (ApeSearchKind)
  std::string sid = "*";    // PAC sender
  std::string pacDid = "*";
  std::string fbeDid = "*";
  bool crc = false;         // "CRC-Error"
  bool incomplete = false;  // "Incomplete"
  std::string ittDid = "*";
  std::string data = "*";      // byte pattern items, comma-separated
  std::string position = "*";  // p or a,b
};

enum ApeSearchKind {
  kSearchPac, kSearchAck, kSearchFbe, kSearchNak, kSearchItt, kSearchUnknown, kSearchRecon, kSearchExtin,
  kSearchAlertBurstError, kSearchTimeoutError, kSearchDidError, kSearchKindCount
};

inline constexpr std::size_t kMaxPatternBytes = 10;
// Items longer than this are cut (the rest of the item is ignored).
inline constexpr std::size_t kMaxSearchItemChars = 253;
// The highest packet data position.
inline constexpr uint32_t kMaxPacDataPosition = 507;

// Up to 10 byte values from the data text: a quoted item gives its
// characters between the quotes, any other item one unsigned number
// ("0x" hexadecimal, leading 0 octal, else decimal) cut to a byte.
// "*" and an empty text give no pattern.
std::vector<uint8_t> ParsePacDataList(const std::string& text);

struct ApeDataRange {
  enum Status { kNone, kExact, kRange, kInvalidPosition, kInvalidRange } status = kNone;
  uint32_t first = 0;
  uint32_t last = 0;
};
// The position text: "p" (exactly there) or "a,b" (inside); "*" or empty:
// anywhere in the packet.
ApeDataRange ParsePacDataRange(const std::string& text);

// True when the k pattern bytes stand at some start s with first <= s and
// s + k - 1 <= min(last, length - 1). Reads only inside data (length is cut
// to its size).
bool FindBytePattern(std::span<const uint8_t> data, std::size_t length, std::span<const uint8_t> pattern,
                     uint32_t first, uint32_t last);

// A number field: "*" or a text that is not a decimal number means any;
// values outside [low, 255] drop the condition too.
std::optional<uint8_t> SearchNodeId(const std::string& text, unsigned low);

// Whether the element meets the criteria's kind and conditions (the data
// pattern and range already parsed).
bool ApeSearchMatches(const ApeSearchCriteria& c, const S_APE_ELEMENT& e, std::span<const uint8_t> data,
                      const std::vector<uint8_t>& pattern, const ApeDataRange& range);

struct ApeSearchResult {
  enum Status { kFound, kNotFound, kInvalidPosition, kInvalidRange } status = kNotFound;
  uint32_t index = 0;  // ring index of the element found
};
// Walks the ring from start (the selected element, else the oldest; the
// start itself is never examined) to the newest (forward) or the oldest
// (backward) element.
ApeSearchResult RunApeSearch(const ApeRing& ring, std::optional<uint32_t> start, const ApeSearchCriteria& c);

// The view start that shows the element at ring index f with ten rows above
// it, counted in positions from the oldest element.
uint32_t ApeViewStartFor(const ApeRing& ring, uint32_t f);

}  // namespace vx::ui
