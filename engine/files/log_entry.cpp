/*
 * Converts log entries between their struct and the 24-byte little-endian file form, and maps an
 * entry's one-bit type to its class and display names. The type's bit number is the key:
 * LogTypeBit yields it, and the class table and type names are indexed by it. Nothing here keeps
 * state or locks.
 */
#include "files/log_entry.h"

#include <bit>
#include <cstring>

#include "platform/byte_order.h"
#include "core/string_ids.h"
#include "core/string_table.h"

// Indexed by bit number. CLog::Write lets LOGCLASS_STARTSTOP pass whatever the class mask; another
// class c needs mask bit c - 1, so changing a row changes what is logged.
const std::array<uint8_t, 32> g_LogClassOfType = {
    LOGCLASS_STARTSTOP, LOGCLASS_INFO,    LOGCLASS_INFO,    LOGCLASS_ERROR,   // 0-3
    LOGCLASS_ERROR,     LOGCLASS_ERROR,   LOGCLASS_ERROR,   LOGCLASS_ERROR,   // 4-7
    LOGCLASS_WARNING,   LOGCLASS_ERROR,   LOGCLASS_ERROR,   LOGCLASS_INFO,    // 8-11
    LOGCLASS_WARNING,   LOGCLASS_WARNING, LOGCLASS_FATAL,   LOGCLASS_FATAL,   // 12-15
    LOGCLASS_FATAL,     LOGCLASS_ERROR,   LOGCLASS_FATAL,   LOGCLASS_INFO,    // 16-19
    LOGCLASS_WARNING,   LOGCLASS_WARNING, LOGCLASS_WARNING, LOGCLASS_WARNING, // 20-23
    LOGCLASS_WARNING,   LOGCLASS_INFO,    LOGCLASS_WARNING, LOGCLASS_STARTSTOP, // 24-27
    LOGCLASS_STARTSTOP, LOGCLASS_STARTSTOP, LOGCLASS_STARTSTOP, LOGCLASS_STARTSTOP, // 28-31
};

namespace vx {

namespace {

// String IDs of the type names by bit (0: no name).
constexpr std::array<uint32_t, 32> kTypeNameIds = {
    246, 249, 250, 252, 253, 254, 255, 251, 248, 256, 260, 257, 258, 259, 261, 262,
    263, 264, 267, 269, 268, 270, 271, 272, 273, 274, 275, 0,   0,   0,   0,   247};
// String IDs of the class names by class.
constexpr std::array<uint32_t, 5> kClassNameIds = {305, 302, 303, 307, 304};
constexpr int kElementTypeNames = 11;

// An ID missing from the string table gives empty text, just as ID 0 does.
std::string_view TableText(uint32_t id) {
  if (id == 0) return {};
  auto t = FindResString(id);
  return t ? *t : std::string_view();
}

}  // namespace

// The six reserved bytes must be zero: IsLogEntry rejects an entry where they are not.
void WriteLogEntry(const S_LOG_ENTRY& e, uint8_t* out) {
  write_u64le(out, e.Time);
  write_u32le(out + 8, e.Type);
  write_u16le(out + 12, e.Param1);
  write_u16le(out + 14, e.Param2);
  write_u16le(out + 16, e.Param3);
  std::memset(out + 18, 0, 6);
}

// Checks nothing; IsLogEntry tells whether the bytes are an entry.
S_LOG_ENTRY ReadLogEntry(const uint8_t* in) {
  S_LOG_ENTRY e;
  e.Time = read_u64le(in);
  e.Type = read_u32le(in + 8);
  e.Param1 = read_u16le(in + 12);
  e.Param2 = read_u16le(in + 14);
  e.Param3 = read_u16le(in + 16);
  return e;
}

// 0x100 gives 8; 0 or several set bits give -1, which CLog::Write refuses.
int LogTypeBit(uint32_t type) { return std::has_single_bit(type) ? std::countr_zero(type) : -1; }

std::string_view LogTypeName(int bit) {
  return bit >= 0 && bit < 32 ? TableText(kTypeNameIds[static_cast<std::size_t>(bit)]) : std::string_view();
}

std::string_view LogClassName(int logClass) {
  return logClass >= 0 && logClass < 5 ? TableText(kClassNameIds[static_cast<std::size_t>(logClass)])
                                       : std::string_view();
}

// Relies on consecutive string IDs; -1, as from a zero element mask, gives empty text.
std::string_view ElementTypeName(int bit) {
  return bit >= 0 && bit < kElementTypeNames ? TableText(ids::kElementTypeFirst + static_cast<uint32_t>(bit))
                                             : std::string_view();
}

uint8_t LogClassOf(uint32_t type) {
  const int bit = LogTypeBit(type);
  return bit < 0 ? static_cast<uint8_t>(LOGCLASS_STARTSTOP) : g_LogClassOfType[static_cast<std::size_t>(bit)];
}

}  // namespace vx
