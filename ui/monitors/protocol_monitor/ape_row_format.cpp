/*
 * Turns one element and its bytes into the strings and icon number of a list row. FormatApeRow
 * switches on the element type: the cases collect flag texts in a StatusText, choose how node IDs
 * appear and pick a base image. After the switch the joined status is taken and a trigger offset
 * may be added to the image. The helpers keep nothing between calls, so a row depends on the
 * arguments and the string table.
 */
#include "monitors/protocol_monitor/ape_row_format.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "core/string_table.h"
#include "core/text_format.h"
#include "files/log_entry.h"
#include "monitors/protocol_monitor/ape_string_ids.h"

namespace vx::ui {

namespace {

class StatusText {
 public:
  void Add(uint32_t id) { Append(ResString(id)); }
  void Append(const std::string& part) {
    // Dropping empty parts avoids stray separators: "A", "" and "B" give "A; B".
    if (part.empty()) return;
    if (!text_.empty()) text_ += "; ";
    text_ += part;
  }
  bool Empty() const { return text_.empty(); }
  // Moves the text out, so this comes last, after any test with Empty.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// ID 0 reads "?" in every display mode here; callers that use FormatNodeId directly show it like
// any other ID.
std::string IdOrUnknown(uint8_t id, uint32_t mode, const NodeMapTable& aliases) {
  return id == 0 ? std::string("?") : FormatNodeId(id, mode, aliases);
}

}  // namespace

std::string FormatNodeId(uint8_t id, uint32_t nodeIdMode, const NodeMapTable& aliases) {
  char buf[16];
  switch (nodeIdMode) {
    case kNodeIdHex:
      std::snprintf(buf, sizeof buf, "0x%02x", id);
      return buf;
    case kNodeIdAlias:
      return std::string(NodeDescriptionText(aliases[id]));
    // A mode outside the known ones falls back to decimal.
    default:
      std::snprintf(buf, sizeof buf, "%u", id);
      return buf;
  }
}

std::string HexBytesText(std::span<const uint8_t> data, std::size_t stored, std::size_t shown) {
  stored = std::min(stored, data.size());
  std::string out;
  out.reserve(shown * 3);
  char buf[8];
  for (std::size_t i = 0; i < shown; ++i) {
    if (i < stored) {
      std::snprintf(buf, sizeof buf, "%02x ", data[i]);
      out += buf;
    } else {
      out += "?? ";
    }
  }
  return out;
}

std::string FormatPacData(const S_APE_ELEMENT& e, std::span<const uint8_t> data) {
  if ((e.wFlags & APE_FLAG_NO_DATA) || data.empty()) return ResString(ape_ids::kNotAvailable);
  return HexBytesText(data, e.Stored, std::min<std::size_t>(e.Length, kApeShownDataBytes));
}

ApeRowTexts FormatApeRow(const S_APE_ELEMENT& e, std::span<const uint8_t> data, uint32_t mode,
                         const NodeMapTable& aliases) {
  ApeRowTexts r;
  // The number of the type's single set bit selects the name, so 0x0004 asks for name 2. A type
  // that fails the check keeps an empty text.
  if (IsSingleApeType(e.Type)) r.type = std::string(ElementTypeName(std::countr_zero(e.Type)));
  const uint16_t f = e.wFlags;
  StatusText s;
  switch (e.Type) {
    case APE_TYPE_PAC: {
      if (e.Tries > 1) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%u ", static_cast<unsigned>(e.Tries));
        s.Append(buf + ResString(ape_ids::kTransmissionTrys));
      }
      if (f & APE_FLAG_INCOMPLETE) s.Add(ape_ids::kIncomplete);
      if (f & APE_FLAG_CRC_ERROR) s.Add(ape_ids::kCrcError);
      if (f & APE_FLAG_TIMEOUT) s.Add(ape_ids::kTimeout);
      if (f & APE_FLAG_ALE) s.Add(ape_ids::kAle);
      r.sender = FormatNodeId(e.Sid, mode, aliases);
      r.receiver = FormatNodeId(e.Did, mode, aliases);
      r.length = std::to_string(e.Length);
      r.data = FormatPacData(e, data);
      // An error outranks a repetition: a packet with 3 tries and a CRC error gets the error icon,
      // though its status names both.
      if (f & (APE_FLAG_TIMEOUT | APE_FLAG_CRC_ERROR | APE_FLAG_INCOMPLETE | APE_FLAG_ALE)) r.image = kApeImageError;
      else if (e.Tries > 1) r.image = kApeImageRepeated;
      break;
    }
    case APE_TYPE_ACK:
    case APE_TYPE_NAK:
      if (f & APE_FLAG_TIMEOUT) s.Add(ape_ids::kTimeout);
      if (f & APE_FLAG_ALE) s.Add(ape_ids::kAle);
      r.sender = IdOrUnknown(e.Sid, mode, aliases);
      r.receiver = IdOrUnknown(e.Did, mode, aliases);
      // The icon follows the collected text, not the flags, so both string table entries must be
      // non-empty and the test must precede Take.
      if (!s.Empty()) r.image = kApeImageError;
      else if (e.Type == APE_TYPE_NAK) r.image = kApeImageRepeated;
      break;
    case APE_TYPE_FBE:
      if (f & APE_FLAG_TIMEOUT) s.Add(ape_ids::kTimeout);
      if (f & APE_FLAG_ALE) s.Add(ape_ids::kAle);
      if (f & APE_FLAG_DID_ERROR) s.Add(ape_ids::kDidError);
      r.sender = IdOrUnknown(e.Sid, mode, aliases);
      r.receiver = IdOrUnknown(e.Did, mode, aliases);
      // A timeout alone has its own icon; either of the other two flags overrides it, while the
      // status still lists them all.
      if (f & (APE_FLAG_ALE | APE_FLAG_DID_ERROR)) r.image = kApeImageError;
      else if (f & APE_FLAG_TIMEOUT) r.image = kApeImageFbeTimeout;
      break;
    case APE_TYPE_ITT:
      if (f & APE_FLAG_DID_ERROR) s.Add(ape_ids::kDidError);
      if (f & APE_FLAG_TIMEOUT) s.Add(ape_ids::kTimeout);
      if (f & APE_FLAG_ALE) s.Add(ape_ids::kAle);
      r.sender = IdOrUnknown(e.Sid, mode, aliases);
      // Only the flag hides the receiver here; without it ID 0 is formatted as an ID, unlike the
      // sender above.
      r.receiver = (f & APE_FLAG_DID_ERROR) ? std::string("?") : FormatNodeId(e.Did, mode, aliases);
      if (f & (APE_FLAG_DID_ERROR | APE_FLAG_ALE)) r.image = kApeImageError;
      else if (f & APE_FLAG_TIMEOUT) r.image = kApeImageIttTimeout;
      break;
    case APE_TYPE_RECON:
      r.image = kApeImageFbeTimeout;
      break;
    case APE_TYPE_UNKNOWN:
      if (f & APE_FLAG_ALE) s.Add(ape_ids::kAle);
      if (f & APE_FLAG_TIMEOUT) s.Add(ape_ids::kTimeout);
      // For this type Sid is used as a symbol code, not a node ID, so the sender and receiver
      // columns stay empty.
      s.Append(GetArcnetSymbolName(e.Sid));
      r.image = kApeImageUnknown;
      break;
    case APE_TYPE_EXTIN: {
      std::string kind;
      // The low two bits of Sid select the input and a separate bit the edge. If neither input
      // matches, the status holds the edge text alone.
      if ((e.Sid & 3) == APE_EXTIN_TTL) kind = ResString(ape_ids::kExtinTtl);
      else if ((e.Sid & 3) == APE_EXTIN_OPTO) kind = ResString(ape_ids::kExtinOpto);
      kind += ResString((e.Sid & APE_EXTIN_RISING) ? ape_ids::kExtinRising : ape_ids::kExtinFalling);
      s.Append(kind);
      r.image = kApeImageExtin;
      break;
    }
    default:
      break;
  }
  r.status = s.Take();
  // The offset goes onto the finished base image: error 4 becomes 11 with the trigger mark or 18
  // with the post-trigger end mark. The trigger wins if both flags are set. The highest sum, 6 +
  // 14 = 20, stays below the end-of-buffer icon.
  if (f & APE_FLAG_TRIGGER) r.image += kApeImageTriggerOffset;
  else if (f & APE_FLAG_POST_TRIGGER_END) r.image += kApeImagePostTriggerOffset;
  return r;
}

}  // namespace vx::ui
