/*
 * Walks the ring once from its oldest slot and turns each element that passes the filter into a
 * line of text. WriteApeCsv copies one slot at a time, hands it to ApeCsvLine together with the
 * last exported element, and collects the lines in a buffer that goes to the callback in large
 * pieces. ApeCsvLine takes all its settings from the options argument, so a settings change during
 * an export cannot mix two formats.
 */
#include "monitors/protocol_monitor/ape_csv_export.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

#include "core/parameters.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "files/log_entry.h"
#include "monitors/protocol_monitor/ape_row_format.h"
#include "monitors/protocol_monitor/ape_string_ids.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

constexpr std::size_t kWritePiece = 64 * 1024;

// Any mode other than 1 and 2 falls back to decimal. ID 10 gives "0x0a" in mode 1 and "10" in mode
// 0.
std::string NodeText(uint8_t id, const ApeCsvOptions& o) {
  char buf[16];
  switch (o.nodeIdMode) {
    case 1:
      std::snprintf(buf, sizeof buf, "0x%02x", id);
      return buf;
    case 2:
      // Descriptions are stored bytes; the export is UTF-8.
      return ui::FromStoredText(NodeDescriptionText(o.aliases[id])).toStdString();
    default:
      std::snprintf(buf, sizeof buf, "%u", id);
      return buf;
  }
}

// Joins the conditions in a fixed order and stays empty when none applies. A PAC with Tries 3 and
// a CRC error gives "3", the tries text, a comma and the CRC text; a single try is not mentioned.
std::string StatusText(const S_APE_ELEMENT& e) {
  std::string s;
  auto add = [&s](const std::string& part) {
    if (!s.empty()) s += ", ";
    s += part;
  };
  if (e.Type == APE_TYPE_PAC && e.Tries > 1) add(std::to_string(e.Tries) + " " + ResString(ape_ids::kTransmissionTrys));
  const uint16_t f = e.wFlags;
  if (f & APE_FLAG_INCOMPLETE) add(ResString(ape_ids::kIncomplete));
  if (f & APE_FLAG_CRC_ERROR) add(ResString(ape_ids::kCrcError));
  if (f & APE_FLAG_TIMEOUT) add(ResString(ape_ids::kTimeout));
  if (f & APE_FLAG_ALE) add(ResString(ape_ids::kAle));
  if (f & APE_FLAG_DID_ERROR) add(ResString(ape_ids::kDidError));
  return s;
}

std::string DataText(const S_APE_ELEMENT& e, std::span<const uint8_t> data) {
  if (e.wFlags & APE_FLAG_NO_DATA) return ResString(ape_ids::kNotAvailable);
  return HexBytesText(data, std::min<std::size_t>(e.Stored, kPacDataBufferSize), e.Length);
}

}  // namespace

ApeCsvOptions ApeCsvOptionsFromSettings() {
  ApeCsvOptions o;
  o.viewFilter = g_Parameters.ApeViewFilter;
  o.nodeIdMode = g_Parameters.NodeIdDisplayMode;
  // The other modes never index the alias table, so it is fetched for mode 2 only.
  if (o.nodeIdMode == 2) o.aliases = g_NodeAlias.Get();
  return o;
}

// Relies on the column IDs being consecutive and in the order in which ApeCsvLine appends its
// fields.
std::string ApeCsvHeader() {
  std::string line;
  for (uint32_t id = ape_ids::kColNumber; id <= ape_ids::kColData; ++id) {
    if (id != ape_ids::kColNumber) line += ';';
    line += ResString(id);
  }
  return line + " \r\n";
}

std::string ApeCsvLine(uint64_t number, const S_APE_ELEMENT& e, std::span<const uint8_t> data,
                       const S_APE_ELEMENT* previous, const ApeCsvOptions& o) {
  const std::string blank = " ";
  std::string sender = blank, receiver = blank, length = blank, dataText = blank;
  switch (e.Type) {
    case APE_TYPE_PAC:
    case APE_TYPE_FBE:
      sender = NodeText(e.Sid, o);
      receiver = NodeText(e.Did, o);
      break;
    case APE_TYPE_ACK:
    case APE_TYPE_NAK:
    case APE_TYPE_ITT:
      // For these types a sender ID of 0 is shown as unknown; a PAC or FBE prints its 0 as an
      // ordinary ID.
      sender = e.Sid == 0 ? std::string("?") : NodeText(e.Sid, o);
      receiver = NodeText(e.Did, o);
      break;
    default:
      break;
  }
  if (e.Type == APE_TYPE_PAC) {
    char buf[16];
    std::snprintf(buf, sizeof buf, o.nodeIdMode == 1 ? "0x%02x" : "%u", static_cast<unsigned>(e.Length));
    length = buf;
    dataText = DataText(e, data);
  }
  // The type is a bit mask, and the name is looked up by bit position: 0x04 gives 2. The check
  // keeps out zero and combined masks, which have no single position.
  const std::string type = IsSingleApeType(e.Type) ? std::string(ElementTypeName(std::countr_zero(e.Type))) : blank;
  // The signed cast lets a time before the previous one come out negative: 100 after 150 gives
  // -50.
  const std::string diff =
      previous ? FormatTimeDiff(false, static_cast<int64_t>(e.Time() - previous->Time())) : blank;
  std::string line = std::to_string(number);
  line += ';' + type;
  line += ';' + FormatTimeStamp(e.Time(), true);
  line += ';' + diff;
  line += ';' + StatusText(e);
  line += ';' + sender;
  line += ';' + receiver;
  line += ';' + length;
  line += ';' + dataText;
  return line + " \r\n";
}

bool WriteApeCsv(const ApeRing& ring, const ApeCsvOptions& o, const ApeTraceWriteFn& write) {
  std::string piece = ApeCsvHeader();
  const uint32_t n = ring.Count(), cap = ring.Capacity();
  uint32_t index = ring.OldestIndex();
  ApeSlotCopy slot;
  S_APE_ELEMENT previous;
  bool havePrevious = false;
  auto flush = [&] {
    const bool ok = write(std::span(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()));
    piece.clear();
    return ok;
  };
  // The index wraps at the capacity: with 4 slots and the oldest at 3 the order is 3, 0, 1, 2.
  // Skipped slots still advance pos, so the exported numbers can have gaps.
  for (uint32_t pos = 0; pos < n; ++pos, index = index + 1 == cap ? 0 : index + 1) {
    if (!ring.ReadSlot(index, slot) || !(slot.element.Type & o.viewFilter)) continue;
    // Length may exceed what the slot buffer holds; the clamp keeps the span inside it.
    const std::size_t kept = std::min<std::size_t>(slot.element.Length, kPacDataBufferSize);
    piece += ApeCsvLine(pos, slot.element, std::span(slot.data.data(), kept), havePrevious ? &previous : nullptr, o);
    // A copy is needed because the next ReadSlot reuses slot.
    previous = slot.element;
    havePrevious = true;
    if (piece.size() >= kWritePiece && !flush()) return false;
  }
  // Sends the remainder, which is just the header when no element passed.
  return piece.empty() || flush();
}

}  // namespace vx::ui
