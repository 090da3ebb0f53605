/*
 * Finds the next ring element that meets the criteria, working on a copy of each slot. For a
 * packet search RunApeSearch first parses the pattern and position texts, once for the whole walk,
 * and returns an error status before reading the ring if the position is unusable. It then steps
 * from the start element and passes each copy to ApeSearchMatches, which reads the node ID texts
 * itself and tests packet bytes directly or through FindBytePattern. ApeViewStartFor turns a ring
 * index, such as one found, into a view start.
 */
#include "monitors/protocol_monitor/ape_search.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "monitors/protocol_monitor/ape_monitor_state.h"

namespace vx::ui {

namespace {

// Returns at least one item, even for an empty text, so callers may read items[0]. Empty items are
// kept: "1,,2" gives three.
std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    const std::string item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    items.push_back(item.substr(0, kMaxSearchItemChars));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return items;
}

bool AnyText(const std::string& text) { return text.empty() || text == "*"; }

// strtoul with base 0 on a bounded copy: the usual prefix rules.
unsigned long Number(const std::string& item) { return std::strtoul(item.c_str(), nullptr, 0); }

}  // namespace

std::vector<uint8_t> ParsePacDataList(const std::string& text) {
  std::vector<uint8_t> values;
  if (AnyText(text)) return values;
  for (const std::string& item : SplitItems(text)) {
    if (values.size() >= kMaxPatternBytes) break;
    if (!item.empty() && item.front() == '"') {
      // The characters between the first and the last one (the quotes).
      for (std::size_t i = 1; i + 1 < item.size() && values.size() < kMaxPatternBytes; ++i)
        values.push_back(static_cast<uint8_t>(item[i]));
    } else {
      // Only the low byte is kept, so 300 (0x12C) becomes 0x2C. An empty or non-numeric item gives
      // 0 and still takes a place in the pattern.
      values.push_back(static_cast<uint8_t>(Number(item) & 0xFF));
    }
  }
  return values;
}

ApeDataRange ParsePacDataRange(const std::string& text) {
  ApeDataRange r;
  if (AnyText(text)) return r;
  const std::vector<std::string> items = SplitItems(text);
  const unsigned long a = Number(items[0]);
  if (items.size() == 1) {
    // The limit is tested on the full unsigned long, before the cast to 32 bits could make a huge
    // number look small.
    if (a > kMaxPacDataPosition) return {ApeDataRange::kInvalidPosition, 0, 0};
    return {ApeDataRange::kExact, static_cast<uint32_t>(a), static_cast<uint32_t>(a)};
  }
  // Items after the second are ignored.
  const unsigned long b = Number(items[1]);
  if (a > kMaxPacDataPosition || b > kMaxPacDataPosition) return {ApeDataRange::kInvalidPosition, 0, 0};
  if (a > b) return {ApeDataRange::kInvalidRange, 0, 0};
  return {ApeDataRange::kRange, static_cast<uint32_t>(a), static_cast<uint32_t>(b)};
}

bool FindBytePattern(std::span<const uint8_t> data, std::size_t length, std::span<const uint8_t> pattern,
                     uint32_t first, uint32_t last) {
  const std::size_t k = pattern.size();
  if (k == 0) return true;
  // The window must have room for the pattern: first 5, last 6 and 3 bytes fail because 7 < 8. The
  // sums are 64-bit so that the largest last cannot wrap to 0.
  if (uint64_t{last} + 1 < uint64_t{first} + k) return false;
  length = std::min(length, data.size());
  if (length < k) return false;
  // length is at least k, hence at least 1, so the subtraction cannot wrap.
  const std::size_t end = std::min<std::size_t>(last, length - 1);  // last byte a match may use
  if (end + 1 < k) return false;
  // With first 2, last 6, k 3 and length 10, end is 6 and s runs from 2 to 4; the match at 4 uses
  // bytes 4 to 6.
  for (std::size_t s = first; s + k <= end + 1; ++s)
    if (std::memcmp(data.data() + s, pattern.data(), k) == 0) return true;
  return false;
}

std::optional<uint8_t> SearchNodeId(const std::string& text, unsigned low) {
  if (AnyText(text)) return std::nullopt;
  unsigned value = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  const auto [p, ec] = std::from_chars(b, e, value, 10);
  if (ec != std::errc() || p != e) return std::nullopt;  // not a decimal number: any
  // With low 1 a "0" means any node; with low 0, as for the packet receiver, it matches ID 0.
  if (value < low || value > 255) return std::nullopt;
  return static_cast<uint8_t>(value);
}

bool ApeSearchMatches(const ApeSearchCriteria& c, const S_APE_ELEMENT& e, std::span<const uint8_t> data,
                      const std::vector<uint8_t>& pattern, const ApeDataRange& range) {
  // RECON and EXTIN are left out, so the burst and timeout error searches pass over them whatever
  // their flags.
  constexpr uint16_t kErrorKinds =
      APE_TYPE_PAC | APE_TYPE_ACK | APE_TYPE_FBE | APE_TYPE_NAK | APE_TYPE_ITT | APE_TYPE_UNKNOWN;
  auto flag = [&e](uint16_t f) { return (e.wFlags & f) != 0; };
  auto timeoutOk = [&] { return !c.timeout || flag(APE_FLAG_TIMEOUT); };
  auto didOk = [&e](const std::string& text, unsigned low) {
    const auto id = SearchNodeId(text, low);
    return !id || e.Did == *id;
  };
  switch (c.kind) {
    case kSearchPac: {
      if (e.Type != APE_TYPE_PAC || !timeoutOk()) return false;
      if (c.crc && !flag(APE_FLAG_CRC_ERROR)) return false;
      if (c.incomplete && !flag(APE_FLAG_INCOMPLETE)) return false;
      const auto sid = SearchNodeId(c.sid, 1);
      if (sid && e.Sid != *sid) return false;
      if (!didOk(c.pacDid, 0)) return false;
      // Must precede the no-data test: without a pattern, a packet that has no data can still
      // match.
      if (pattern.empty()) return true;
      if (flag(APE_FLAG_NO_DATA)) return false;  // no data buffer
      const std::size_t length = e.Length;
      switch (range.status) {
        case ApeDataRange::kExact: {
          const std::size_t p = range.first;
          // The pattern must end inside both the packet's length and the bytes at hand, or memcmp
          // would read past the span. Position 5 with 3 bytes needs at least 8 of each.
          if (length < p + pattern.size() || p + pattern.size() > data.size()) return false;
          return std::memcmp(data.data() + p, pattern.data(), pattern.size()) == 0;
        }
        case ApeDataRange::kRange:
          return FindBytePattern(data, length, pattern, range.first, range.last);
        default:
          // No position was given, so the whole packet is searched; the length test keeps length -
          // 1 from wrapping for an empty one.
          return length > 0 && FindBytePattern(data, length, pattern, 0, static_cast<uint32_t>(length - 1));
      }
    }
    case kSearchAck: return e.Type == APE_TYPE_ACK && timeoutOk();
    case kSearchFbe: return e.Type == APE_TYPE_FBE && timeoutOk() && didOk(c.fbeDid, 1);
    case kSearchNak: return e.Type == APE_TYPE_NAK && timeoutOk();
    case kSearchItt: return e.Type == APE_TYPE_ITT && timeoutOk() && didOk(c.ittDid, 1);
    case kSearchUnknown: return e.Type == APE_TYPE_UNKNOWN && timeoutOk();
    case kSearchRecon: return e.Type == APE_TYPE_RECON;
    case kSearchExtin: return e.Type == APE_TYPE_EXTIN;
    case kSearchAlertBurstError: return (e.Type & kErrorKinds) && flag(APE_FLAG_ALE);
    case kSearchTimeoutError: return (e.Type & kErrorKinds) && flag(APE_FLAG_TIMEOUT);
    case kSearchDidError: return (e.Type & (APE_TYPE_FBE | APE_TYPE_ITT)) && flag(APE_FLAG_DID_ERROR);
    default: return false;
  }
}

ApeSearchResult RunApeSearch(const ApeRing& ring, std::optional<uint32_t> start, const ApeSearchCriteria& c) {
  std::vector<uint8_t> pattern;
  ApeDataRange range;
  if (c.kind == kSearchPac) {
    pattern = ParsePacDataList(c.data);
    // The position text matters only with a pattern; without one, a bad position does not stop the
    // search.
    if (!pattern.empty()) {
      range = ParsePacDataRange(c.position);
      if (range.status == ApeDataRange::kInvalidPosition) return {ApeSearchResult::kInvalidPosition, 0};
      if (range.status == ApeDataRange::kInvalidRange) return {ApeSearchResult::kInvalidRange, 0};
    }
  }
  const uint32_t cap = ring.Capacity();
  const uint32_t count = ring.Count();
  const uint32_t oldest = ring.OldestIndex();
  if (count == 0) return {};
  const uint32_t from = start ? *start : oldest;
  const uint32_t pos = RingDistance(oldest, from, cap);
  // A start that is no longer among the held elements ends the search as not found.
  if (pos >= count) return {};
  const bool forward = c.direction == 0;
  // Steps are counted without the start: with 10 elements and position 3, 6 forward or 3 backward.
  // At either end this is 0 and the loop does not run.
  const uint32_t steps = forward ? count - 1 - pos : pos;
  uint32_t idx = from;
  ApeSlotCopy copy;
  for (uint32_t i = 0; i < steps; ++i) {
    idx = forward ? RingAdd(idx, 1, cap) : (idx == 0 ? cap - 1 : idx - 1);
    // A slot that cannot be read uses up its step and the walk goes on.
    if (!ring.ReadSlot(idx, copy)) continue;
    if (ApeSearchMatches(c, copy.element, copy.data, pattern, range)) return {ApeSearchResult::kFound, idx};
  }
  return {};
}

uint32_t ApeViewStartFor(const ApeRing& ring, uint32_t f) {
  const uint32_t cap = ring.Capacity();
  const uint32_t oldest = ring.OldestIndex();
  const uint32_t pos = RingDistance(oldest, f, cap);
  // Works in positions because indexes wrap: capacity 100, oldest 95 and f 20 give position 25, so
  // the view starts at position 15, index 10. Below position 10 it starts at the oldest element.
  return RingAdd(oldest, pos >= 10 ? pos - 10 : 0, cap);
}

}  // namespace vx::ui
