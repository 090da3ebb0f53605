// Reading the fingerprint file: header keys and record lines.
#include "fingerprint/fingerprint_parse.h"

#include <array>
#include <cstring>

namespace vx {

namespace {

// Splits an open file into line pieces and sorts each by its start: a piece opening with " #" goes
// to the record decoder, another is matched against the header keys. Results gather in the
// caller's ParsedFingerPrint, where a repeated key or pair overwrites the earlier one.
constexpr std::size_t kPieceMax = 1022;

enum class Key { Date, Description, Tolerance, Precision, Location, BitRate };

struct HeaderKey {
  std::string_view text;
  std::size_t valueStart;
  Key key;
};

constexpr std::array<HeaderKey, 6> kKeys = {{
    {" Date:", 7, Key::Date},
    {" Description:", 14, Key::Description},
    {" Tolerance:", 11, Key::Tolerance},
    {" Time precision:", 17, Key::Precision},
    {" Meas. Location:", 17, Key::Location},
    {" Bit rate:", 11, Key::BitRate},
}};

// The characters of a line before its line end.
std::string_view Content(std::string_view piece) {
  const std::size_t end = piece.find_first_of("\r\n");
  return end == std::string_view::npos ? piece : piece.substr(0, end);
}

void ParseRecords(std::string_view line, ParsedFingerPrint& parsed) {
  // The unsigned subtraction cannot wrap: the caller passes more than 28 characters, and pos
  // advances only past a full record. With four records the line has 115 characters, so pos runs
  // 3, 31, 59, 87 and stops at 115.
  for (std::size_t pos = 3; line.size() - pos >= kFingerPrintRecordChars;
       pos += kFingerPrintRecordChars) {
    if (auto r = DecodeFingerPrintRecord(line.substr(pos, kFingerPrintRecordChars))) parsed.Put(*r);
  }
}

void ParseKey(std::string_view line, ParsedFingerPrint& parsed) {
  for (const auto& k : kKeys) {
    if (line.substr(0, k.text.size()) != k.text) continue;
    std::string value = CopyFingerPrintField(line, k.valueStart);
    switch (k.key) {
      case Key::Date: parsed.date = std::move(value); break;
      case Key::Description: parsed.description = TidyFingerPrintDescription(std::move(value)); break;
      case Key::Tolerance: parsed.toleranceNs = FingerPrintDecimal(value); break;
      case Key::Precision: parsed.precisionNs = FingerPrintDecimal(value); break;
      case Key::Location: parsed.location = std::move(value); break;
      case Key::BitRate: parsed.bitRate = std::move(value); break;
    }
    return;
  }
}

}  // namespace

void ParseFingerPrintLine(std::string_view piece, ParsedFingerPrint& parsed) {
  const std::string_view line = Content(piece);
  // The length test comes first, so that line[0] and line[1] exist even for an empty line.
  if (line.size() > kFingerPrintRecordChars && line[0] == ' ' && line[1] == '#')
    ParseRecords(line, parsed);
  else
    ParseKey(line, parsed);
}

bool ParseFingerPrintStream(std::FILE* file, ParsedFingerPrint& parsed) {
  std::array<char, kPieceMax> piece;
  std::size_t n = 0;
  // An int keeps the byte 0xFF distinct from EOF.
  int c;
  while ((c = std::getc(file)) != EOF) {
    piece[n++] = static_cast<char>(c);
    if (c == '\n' || n == piece.size()) {
      ParseFingerPrintLine(std::string_view(piece.data(), n), parsed);
      n = 0;
    }
  }
  // EOF also signals a read error; pieces parsed before it stay in parsed, so false means its
  // contents are partial.
  if (std::ferror(file)) return false;
  if (n > 0) ParseFingerPrintLine(std::string_view(piece.data(), n), parsed);
  return true;
}

}  // namespace vx
