// The texts of a log entry for the log list and its text export.
#include <bit>
#include <cstdio>

#include "core/bit_rate_names.h"
#include "files/log_entry.h"
#include "core/parameters.h"
#include "core/text_format.h"

namespace vx {

namespace {

class EntryFormatter {
 public:
  EntryFormatter(uint32_t mode, const NodeMapTable& aliases) : mode_(mode), aliases_(aliases) {}

  // The text of a node ID in the display mode.
  std::string Id(uint8_t id) const {
    char buf[16];
    switch (mode_) {
      case kLogIdHex:
        std::snprintf(buf, sizeof buf, "0x%02x", id);
        return buf;
      case kLogIdDescription:
        return std::string(NodeDescriptionText(aliases_[id]));
      default:
        return std::to_string(id);
    }
  }
  // N(p): the node when bit 15 is set, else empty.
  std::string N(uint16_t p) const { return (p & 0x8000) ? Id(static_cast<uint8_t>(p)) : std::string(); }
  // N?(p): "?" for node ID 0.
  std::string NQ(uint16_t p) const { return (p & 0xFF) == 0 ? std::string("?") : N(p); }
  // P(p): the low byte as a node, whatever bit 15 holds.
  std::string P(uint16_t p) const { return Id(static_cast<uint8_t>(p)); }

 private:
  uint32_t mode_;
  const NodeMapTable& aliases_;
};

int HighestBit(uint32_t v) { return v == 0 ? -1 : 31 - std::countl_zero(v); }

// The element type name of the highest set bit; empty for 0 or a bit without a name.
std::string ElementOfHighestBit(uint32_t v) { return std::string(ElementTypeName(HighestBit(v))); }

template <std::size_t N>
std::string Named(const std::array<std::string_view, N>& names, uint32_t index) {
  return index < N ? std::string(names[index]) : std::string("?");
}

// "FBE-ACK o. FBE-NAK": the expected sequences of the set bits, lowest first.
std::string ExpectedSequences(uint16_t bits) {
  std::string out;
  for (std::size_t i = 0; i < g_FbeSequenceNames.size(); ++i) {
    if (!(bits & (1u << i))) continue;
    if (!out.empty()) out += " o. ";
    out += g_FbeSequenceNames[i];
  }
  return out;
}

// "FBE-ACK-ITT": the received elements, one hexadecimal digit each from the
// lowest, up to the first 0 digit.
std::string ReceivedSequence(uint16_t pattern) {
  std::string out;
  for (int shift = 0; shift < 16; shift += 4) {
    const unsigned digit = (pattern >> shift) & 0xF;
    if (digit == 0) break;
    if (!out.empty()) out += "-";
    const std::string_view name = ElementTypeName(static_cast<int>(digit) - 1);
    out += name.empty() ? std::string_view("?") : name;
  }
  return out;
}

}  // namespace

LogEntryTexts FormatLogEntry(const S_LOG_ENTRY& e, uint32_t displayMode, const NodeMapTable& aliases) {
  const EntryFormatter f(displayMode, aliases);
  LogEntryTexts t;
  const uint16_t p1 = e.Param1, p2 = e.Param2, p3 = e.Param3;
  switch (e.Type) {
    case LOG_NODE_IN:
    case LOG_NODE_OUT:
    case LOG_RECON:
      t.sender = f.N(p2);
      break;
    case LOG_ALERTBURST:
      t.sender = f.N(p2);
      t.receiver = f.NQ(p3);
      t.info = ElementOfHighestBit(p1 & 0xFF);
      if (!t.info.empty()) t.info += ", ";
      t.info += std::to_string(p1 >> 8) + " bit(s)";
      if (p1 == 2 || p1 == 8 || p1 == 512 || p1 == 1024) t.level = 3;
      break;
    case LOG_UNKNOWN:
      t.info = GetArcnetSymbolName(static_cast<uint8_t>(p1));
      break;
    case LOG_PAC_INCOMPLETE:
    case LOG_CRC_ERROR:
      t.sender = f.N(p2);
      t.receiver = f.N(p3);
      t.info = "PAC";
      break;
    case LOG_TIMEOUT:
    case LOG_FBE_TIMEOUT:
      t.sender = f.NQ(p2);
      t.receiver = f.NQ(p3);
      t.info = ElementOfHighestBit(p1);
      if (p1 == 2 || p1 == 8 || p1 == 64 || p1 == 512 || p1 == 1024) t.level = 3;
      break;
    case LOG_DID_ERROR:
      if (displayMode == kLogIdDecimal || displayMode == kLogIdHex) t.sender = f.N(p2);
      t.receiver = "?";
      t.info = ElementOfHighestBit(p1);
      break;
    case LOG_EXT_TIMEOUT:
      t.sender = f.P(p2);
      t.info = Named(g_ExtTimeoutNames, p3);
      break;
    case LOG_FBE_SEQUENCE:
      t.receiver = (p3 & 0xFF) != 0 ? f.N(p3) : std::string("?");
      t.info = "Exp.: \"" + ExpectedSequences(p2) + "\" - Rcv.: \"" + ReceivedSequence(p1) + "\"";
      break;
    case LOG_OTHER_BITRATE:
      t.info = Named(g_BitRateNames, p3);
      break;
    case LOG_NETMAP_BUILD:
      t.sender = f.P(p2);
      break;
    case LOG_NETMAP_CHANGED:
      t.sender = f.P(p2);
      t.info = p1 == 0 ? "active -> inactive" : p1 == 3 ? "inactive -> active" : "";
      break;
    case LOG_TRANSMISSION_ABORT: {
      t.sender = f.N(p2);
      t.receiver = f.N(p3);
      char buf[64];
      std::snprintf(buf, sizeof buf, "PAC-transmission aborted after %u trys", static_cast<unsigned>(p1));
      t.info = buf;
      break;
    }
    case LOG_EXTENDERBOX:
      t.info = p1 == 0 ? "removed" : p1 == 1 ? "connected" : "";
      break;
    case LOG_EXT_TRIGGER:
      t.info = (p1 & 3) == 1 ? "TTL " : (p1 & 3) == 2 ? "OPTO " : "";
      t.info += (p1 & 4) ? "L->H" : "H->L";
      break;
    default:
      break;
  }
  return t;
}

LogEntryTexts FormatLogEntry(const S_LOG_ENTRY& e) {
  return FormatLogEntry(e, g_Parameters.LogIdDisplayMode, g_NodeAlias.Get());
}

}  // namespace vx
