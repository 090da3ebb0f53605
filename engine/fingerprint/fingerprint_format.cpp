// Fingerprint file texts: records, header, map and header values.
#include <cstdio>
#include <limits>

#include "fingerprint/fingerprint_file.h"

namespace vx {

// Converts fingerprints to and from their file text, which holds the rows twice: as readable map
// lines and as fixed-width encoded records. Encoded numbers use one character per four bits, '0'
// plus the nibble, lowest nibble first, so 0x2A becomes ":2"; the decoders reverse this by
// position. The remaining functions write the header lines and take values back out of such lines,
// with CopyFingerPrintField cutting out the text that FingerPrintDecimal or
// TidyFingerPrintDescription can then convert.
void EncodeFingerPrintByte(uint8_t value, std::string& out) {
  out.push_back(static_cast<char>('0' + (value & 0xF)));
  out.push_back(static_cast<char>('0' + (value >> 4)));
}

// Always eight characters, leading zeros included, because the decoder finds fields by offset: 500
// (0x1F4) becomes "4?100000".
void EncodeFingerPrintValue(uint32_t value, std::string& out) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>('0' + ((value >> (4 * i)) & 0xF)));
}

std::string EncodeFingerPrintRecord(const S_FINGERPRINT& row) {
  std::string out;
  out.reserve(kFingerPrintRecordChars);
  EncodeFingerPrintByte(static_cast<uint8_t>(row.Sid), out);
  EncodeFingerPrintByte(static_cast<uint8_t>(row.Did), out);
  EncodeFingerPrintValue(static_cast<uint32_t>(row.MinNs), out);
  EncodeFingerPrintValue(static_cast<uint32_t>(row.AvgNs), out);
  EncodeFingerPrintValue(static_cast<uint32_t>(row.MaxNs), out);
  return out;
}

namespace {
// The characters '0' to '?' are 0x30 to 0x3F, so the low four bits are the value; other characters
// are not rejected.
uint32_t Nibble(char c) { return static_cast<uint8_t>(c) & 0xFu; }
}  // namespace

uint8_t DecodeFingerPrintByte(std::string_view chars) {
  if (chars.size() < 2) return 0;
  return static_cast<uint8_t>((Nibble(chars[1]) << 4) | Nibble(chars[0]));
}

uint32_t DecodeFingerPrintValue(std::string_view chars) {
  if (chars.size() < 8) return 0;
  uint32_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v |= Nibble(chars[i]) << (4 * i);
  return v;
}

// Offsets follow EncodeFingerPrintRecord: two characters each for Sid and Did, then eight each for
// minimum, average and maximum. Text beyond the record is ignored.
std::optional<FingerPrintRecord> DecodeFingerPrintRecord(std::string_view chars) {
  if (chars.size() < kFingerPrintRecordChars) return std::nullopt;
  FingerPrintRecord r;
  r.Sid = DecodeFingerPrintByte(chars.substr(0, 2));
  r.Did = DecodeFingerPrintByte(chars.substr(2, 2));
  r.MinNs = DecodeFingerPrintValue(chars.substr(4, 8));
  r.AvgNs = DecodeFingerPrintValue(chars.substr(12, 8));
  r.MaxNs = DecodeFingerPrintValue(chars.substr(20, 8));
  return r;
}

// Takes the value after a label: " Tolerance:;50;ns" from position 11 skips the semicolon and
// gives "50". A start past the end gives an empty string.
std::string CopyFingerPrintField(std::string_view line, std::size_t start) {
  std::size_t pos = start < line.size() ? start : line.size();
  while (pos < line.size()) {
    // Read as signed, bytes from 0x80 up are negative and skipped here too, though the loop below
    // keeps them once the value has begun. A zero byte ends the skipping and leaves the value
    // empty.
    const auto sc = static_cast<signed char>(line[pos]);
    if (line[pos] == ';' || (sc != 0 && sc <= 0x20)) ++pos;
    else break;
  }
  std::string value;
  while (pos < line.size() && value.size() < kFingerPrintFieldMax) {
    const auto uc = static_cast<unsigned char>(line[pos]);
    if (uc == ';' || uc < 0x20) break;
    value.push_back(line[pos++]);
  }
  return value;
}

namespace {
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

// Reads leading digits and ignores what follows, so "12ns" gives 12 and text without digits gives
// 0.
int32_t FingerPrintDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsWhite(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // One above the int32 maximum, which is the magnitude of the int32 minimum, so both signs can
  // saturate from the same limit.
  constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // Clamping at each digit keeps v * 10 within 64 bits however long the number is.
    if (v > kLimit) v = kLimit;
  }
  if (negative) return static_cast<int32_t>(-v);
  return static_cast<int32_t>(v > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : v);
}

std::string TidyFingerPrintDescription(std::string text) {
  if (text.empty()) return text;
  // Quotes become blanks so that the trimming below removes them with the padding inside; quotes
  // further in stay.
  if (text.front() == '"') text.front() = ' ';
  if (text.back() == '"') text.back() = ' ';
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && IsWhite(text[b])) ++b;
  while (e > b && IsWhite(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string FormatFingerPrintHeader(const FingerPrintHeader& h) {
  std::string out;
  out.reserve(256 + h.location.size() + h.description.size() + h.bitRate.size());
  out += " Finger Print - VELMORANTIX ;";
  out += kFingerPrintVersionMajor;
  out += ".";
  out += kFingerPrintVersionMinor;
  // Each label starts with the line break that ends the line before it; the last one also ends
  // with a break, so the map begins on a new line.
  out += "\r\n Date:;" + h.date;
  out += "\r\n Meas. Location:;" + h.location;
  out += "\r\n Description:;\"" + h.description + "\";";
  out += "\r\n Tolerance:;" + std::to_string(h.toleranceNs) + ";ns";
  out += "\r\n Time precision:;" + std::to_string(h.precisionNs) + ";ns";
  out += "\r\n Bit rate:;" + h.bitRate;
  out += "\r\n Finger Print Map (CSV):\r\n";
  return out;
}

std::string FormatFingerPrintMapLine(const S_FINGERPRINT& r) {
  // Five numbers of at most 11 characters, four semicolons, the line break and the terminator need
  // 62 bytes.
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%d;%d;%d;%d;%d\r\n", r.Sid, r.Did, r.MinNs, r.AvgNs,
                              r.MaxNs);
  return std::string(line, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string FormatFingerPrintBody(std::span<const S_FINGERPRINT> rows) {
  std::string out;
  out.reserve(rows.size() * 80 + 64);
  for (const auto& r : rows) out += FormatFingerPrintMapLine(r);
  out += kFingerPrintSectionLine;
  std::size_t written = 0;
  for (const auto& r : rows) {
    // A group start precedes records 0, 4, 8 and so on, so five rows give two groups.
    if (written % 4 == 0) out += kFingerPrintGroupStart;
    out += EncodeFingerPrintRecord(r);
    ++written;
  }
  return out;
}

}  // namespace vx
