// The fingerprint file: a text file of three sections.
//
//   header   eight key lines (title and version, date, location, description,
//            tolerance, time precision, bit rate, map title)
//   map      "%d;%d;%d;%d;%d\r\n" per pair: SID, DID, min, avg, max in ns
//   records  "Finger Print (Binary):\r\n", then groups of up to four 28-character
//            records, each group introduced by "\r\n # "; no line end at the end
//
// A record is SID (2), DID (2), min (8), avg (8), max (8) characters, every
// character '0' plus one nibble, least significant nibble first. Only the
// header keys and the records are read back; the map is for people.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fingerprint/fingerprint.h"

namespace vx {

inline constexpr std::size_t kFingerPrintRecordChars = 28;
// Longest value kept from a header line.
inline constexpr std::size_t kFingerPrintFieldMax = 800;

inline constexpr const char* kFingerPrintVersionMajor = "5";
inline constexpr const char* kFingerPrintVersionMinor = "2";
inline constexpr const char* kFingerPrintSectionLine = "Finger Print (Binary):\r\n";
inline constexpr const char* kFingerPrintGroupStart = "\r\n # ";

// Texts of the writer's and readers' failures.
inline constexpr const char* kFingerPrintHeaderWriteError = "ERROR: Writing FingerPrint header";
inline constexpr const char* kFingerPrintWriteError = "ERROR: FingerPrint file write";
inline constexpr const char* kFingerPrintBoxCaption = "VELMORANTIX";

// One decoded record, values in ns as stored.
struct FingerPrintRecord {
  uint8_t Sid = 0;
  uint8_t Did = 0;
  uint32_t MinNs = 0;
  uint32_t AvgNs = 0;
  uint32_t MaxNs = 0;
};

// Fields: 2 characters for a byte, 8 for a 32-bit value, appended to out.
void EncodeFingerPrintByte(uint8_t value, std::string& out);
void EncodeFingerPrintValue(uint32_t value, std::string& out);
// The 28 characters of a row (values taken as their 32-bit patterns).
std::string EncodeFingerPrintRecord(const S_FINGERPRINT& row);

// Only the low nibble of each character counts. A field shorter than its
// width decodes as 0.
uint8_t DecodeFingerPrintByte(std::string_view chars);
uint32_t DecodeFingerPrintValue(std::string_view chars);
// Nothing when fewer than 28 characters are given.
std::optional<FingerPrintRecord> DecodeFingerPrintRecord(std::string_view chars);

// The value of a header line from position start: leading ';', blanks,
// control characters and bytes 0x80..0xFF skipped, then copied up to the first
// ';' or control character, at most 800 characters. Never reads past the line.
std::string CopyFingerPrintField(std::string_view line, std::size_t start);
// Decimal conversion: leading white space and a sign accepted, stops at the
// first other character, 0 without digits; saturates at the 32-bit range.
int32_t FingerPrintDecimal(std::string_view text);
// A description as read back: a double quote at its first and last position
// becomes a blank, then white space is trimmed at both ends.
std::string TidyFingerPrintDescription(std::string text);

// What the header shows.
struct FingerPrintHeader {
  std::string date;         // time of saving
  std::string location;
  std::string description;
  int32_t toleranceNs = 0;
  int32_t precisionNs = 0;
  std::string bitRate;
};
// The eight header lines, each ending with CR LF; any text length.
std::string FormatFingerPrintHeader(const FingerPrintHeader& header);
// One map line "%d;%d;%d;%d;%d\r\n".
std::string FormatFingerPrintMapLine(const S_FINGERPRINT& row);
// The map lines, the section line and the record groups of the rows.
std::string FormatFingerPrintBody(std::span<const S_FINGERPRINT> rows);

}  // namespace vx
