// Log entries: the 24-byte record of the log file, the 32 type bits with
// their names and classes, and the texts of an entry (FormatLogEntry).
//
// Threads: any (the tables are constant; FormatLogEntry keeps no state).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/node_map.h"

// One log file record, 24 bytes, little-endian, written field by field.
struct S_LOG_ENTRY {
  uint64_t Time = 0;    // 50 ns ticks since 1970
  uint32_t Type = 0;    // exactly one type bit
  uint16_t Param1 = 0;
  uint16_t Param2 = 0;
  uint16_t Param3 = 0;
  uint8_t Reserved[6] = {};  // written as 0; an entry whose reserved bytes are not 0 is damage
};
static_assert(sizeof(S_LOG_ENTRY) == 24);
inline constexpr std::size_t kLogEntrySize = 24;

// Type bits.
enum LogType : uint32_t {
  LOG_LOGSTART = 0x1,
  LOG_NODE_IN = 0x2,
  LOG_NODE_OUT = 0x4,
  LOG_ALERTBURST = 0x8,
  LOG_UNKNOWN = 0x10,
  LOG_PAC_INCOMPLETE = 0x20,
  LOG_CRC_ERROR = 0x40,
  LOG_TIMEOUT = 0x80,
  LOG_RECON = 0x100,
  LOG_DATALOST = 0x200,
  LOG_DID_ERROR = 0x400,
  LOG_TOO_BIG = 0x800,
  LOG_NO_ACTIVITY = 0x1000,
  LOG_ACTIVITY = 0x2000,
  LOG_UNSPECIFIED_BITRATE = 0x4000,
  LOG_DIFFERENT_BITRATES = 0x8000,
  LOG_EXT_TIMEOUT = 0x10000,
  LOG_FBE_SEQUENCE = 0x20000,
  LOG_OTHER_BITRATE = 0x40000,
  LOG_NETMAP_BUILD = 0x80000,
  LOG_NETMAP_CHANGED = 0x100000,
  LOG_NETMAP_CHANGE_BEGIN = 0x200000,
  LOG_NETMAP_CHANGE_END = 0x400000,
  LOG_TRANSMISSION_ABORT = 0x800000,
  LOG_EXTENDERBOX = 0x1000000,
  LOG_EXT_TRIGGER = 0x2000000,
  LOG_FBE_TIMEOUT = 0x4000000,
  LOG_LOGEND = 0x80000000,
};

// Classes.
enum LogClass : uint8_t {
  LOGCLASS_STARTSTOP = 0,
  LOGCLASS_INFO = 1,
  LOGCLASS_WARNING = 2,
  LOGCLASS_ERROR = 3,
  LOGCLASS_FATAL = 4,
};

// The class of every type bit.
extern const std::array<uint8_t, 32> g_LogClassOfType;
// Fixed name tables used by the entry texts.
inline constexpr std::array<std::string_view, 3> g_FbeSequenceNames = {"FBE-ACK", "FBE-NAK", "FBE-ACK-PAC-ACK"};
inline constexpr std::array<std::string_view, 5> g_ExtTimeoutNames = {
    "Std. Timeout", "Std. Timeout x 4", "Std. Timeout x 8", "Std. Timeout x 16", "Ext.Timeout"};

// Marks a node ID as a node parameter (bit 15).
constexpr uint16_t LogNode(uint8_t id) { return static_cast<uint16_t>(0x8000 | id); }

namespace vx {

// The 24 bytes of an entry (reserved bytes written as 0) and back.
void WriteLogEntry(const S_LOG_ENTRY& e, uint8_t* out /* 24 bytes */);
S_LOG_ENTRY ReadLogEntry(const uint8_t* in /* 24 bytes */);

// The bit number of a type with exactly one bit; -1 otherwise.
int LogTypeBit(uint32_t type);
// Names from the string table: the type name by bit (empty for bits 27-30
// and out of range), the class name by class (empty out of range), the
// element type name by bit (empty out of range).
std::string_view LogTypeName(int bit);
std::string_view LogClassName(int logClass);
std::string_view ElementTypeName(int bit);
// The class of a type value (a single bit); LOGCLASS_STARTSTOP otherwise.
uint8_t LogClassOf(uint32_t type);

// Node display modes of the log.
inline constexpr uint32_t kLogIdDecimal = 0;
inline constexpr uint32_t kLogIdHex = 1;
inline constexpr uint32_t kLogIdDescription = 2;

struct LogEntryTexts {
  int level = 999;  // 3 for the listed time-out and alert-burst entries, 999 otherwise
  std::string sender;
  std::string receiver;
  std::string info;
};

// The texts of one entry. Node parameters are shown in the display mode
// (descriptions from aliases). Values that would index a table out of range
// give "?" (named tables) or the empty text.
LogEntryTexts FormatLogEntry(const S_LOG_ENTRY& e, uint32_t displayMode, const NodeMapTable& aliases);
// With g_Parameters.LogIdDisplayMode and g_NodeAlias (GUI thread).
LogEntryTexts FormatLogEntry(const S_LOG_ENTRY& e);

}  // namespace vx
