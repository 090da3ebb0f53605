/*
 * Keeps one short description per node and converts the table to and from a text file with one
 * line per node. A load runs from the file bytes through ParseNodeMapText and ParseLine to
 * SetNodeDescription; a save builds the whole text first and hands it to an atomic write. The
 * line's position, not the number written on it, selects the node. After a failed load the
 * caller's table holds the default descriptions.
 */
#include "files/node_map.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/host.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "core/string_ids.h"
#include "core/string_table.h"

vx::LockedValue<vx::NodeMapTable> g_GlobalNodeMap{vx::DefaultNodeMap()};
vx::LockedValue<vx::NodeMapTable> g_FileNodeMap{vx::DefaultNodeMap()};
vx::LockedValue<vx::NodeMapTable> g_NodeAlias{vx::DefaultNodeMap()};

namespace vx {

namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The characters a description may hold in the file (Windows-1252 bytes).
bool IsDescriptionByte(uint8_t c) {
  if (IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  switch (c) {
    case 0xE4: case 0xF6: case 0xFC: case 0xC4: case 0xD6: case 0xDC: case 0xDF:  // äöüÄÖÜß
    case 0xA7:                                                                    // §
    case '_': case ',': case '.': case ';': case ':': case '!': case '$': case '&': case '/':
    case '*': case '+': case '#': case '(': case ')': case '%': case '{': case '}': case '\'':
    case '-': case '@':
      return true;
    default:
      return false;
  }
}

// One line: 1 to 7 digits, optional white space, 1 to 8 description bytes;
// the rest of the line is ignored.
bool ParseLine(std::string_view line, NodeDescription& out) {
  // The digits are skipped without being converted. At most seven are taken, so "12345678 X"
  // leaves i at 7 and the description becomes "8".
  std::size_t i = 0;
  while (i < line.size() && i < 7 && IsDigit(static_cast<uint8_t>(line[i]))) ++i;
  if (i == 0) return false;
  while (i < line.size() && IsBlank(static_cast<uint8_t>(line[i]))) ++i;
  const std::size_t start = i;
  // A blank is no description byte, so "5 Main PLC" yields "Main"; a carriage return ends the text
  // the same way, which lets CR LF files parse.
  while (i < line.size() && i - start < kNodeDescriptionBytes &&
         IsDescriptionByte(static_cast<uint8_t>(line[i])))
    ++i;
  if (i == start) return false;
  SetNodeDescription(out, line.substr(start, i - start));
  return true;
}

}  // namespace

NodeMapTable DefaultNodeMap() {
  NodeMapTable t{};
  for (unsigned n = 0; n < t.size(); ++n) SetNodeDescription(t[n], std::to_string(n));
  return t;
}

std::string_view NodeDescriptionText(const NodeDescription& d) { return BoundedText(d.data(), kNodeDescriptionBytes); }

void SetNodeDescription(NodeDescription& d, std::string_view text) {
  // Clearing first keeps the tail of a longer old text from surviving behind a shorter new one.
  d.fill(0);
  const std::size_t n = std::min(text.size(), kNodeDescriptionBytes);
  if (n > 0) std::memcpy(d.data(), text.data(), n);
}

bool ParseNodeMapText(std::string_view text, NodeMapTable& dest) {
  if (text.size() > kNodeMapFileReadLimit) text = text.substr(0, kNodeMapFileReadLimit);
  NodeMapTable parsed{};
  std::size_t pos = 0;
  for (std::size_t k = 0; k < parsed.size(); ++k) {
    // pos goes one past the end when a line had no line feed: "0 A" alone gives pos 4 for size 3,
    // so row 1 fails here. Text after the last row is not looked at.
    if (pos > text.size()) return false;  // line k is missing
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    if (!ParseLine(text.substr(pos, end - pos), parsed[k])) return false;
    pos = lf == std::string_view::npos ? text.size() + 1 : lf + 1;
  }
  // dest changes only once every row has parsed.
  dest = parsed;
  return true;
}

std::string NodeMapFileText(const NodeMapTable& table) {
  std::string out;
  out.reserve(table.size() * 16);
  for (unsigned n = 0; n < table.size(); ++n) {
    out += std::to_string(n);
    out += ' ';
    out += NodeDescriptionText(table[n]);
    out += "\r\n";
  }
  return out;
}

bool LoadNodeAliasFile(const std::string& path, NodeMapTable& dest) {
  if (path.empty()) {
    dest = DefaultNodeMap();
    return false;
  }
  const FileBytes file = ReadFileBytes(path, kNodeMapFileReadLimit);
  // A file that cannot be read falls back silently; the warning is kept for text that was read but
  // does not parse.
  if (file.status != ReadStatus::Ok) {
    dest = DefaultNodeMap();
    return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  if (!ParseNodeMapText(text, dest)) {
    Host().ShowMessage({ResString(ids::kNodeMapCorrupt), ResString(ids::kWarning), BoxIcon::Warning, kNoOwner});
    dest = DefaultNodeMap();
    return false;
  }
  return true;
}

bool SaveNodeAliasFile(const std::string& path, const NodeMapTable& table) {
  if (path.empty()) return false;
  const std::string text = NodeMapFileText(table);
  return WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace vx
