/*
 * Each export line is built completely in a string and then handed to Put, whose false result ends
 * the export at once. The global export writes a header and then the rows that pass LevelsMeet.
 * The local export has two layouts, one line per node or one line per statistics row, each with
 * its own header. Values, levels, marks and times come from the text functions of stat_row_text.
 * The device must already be open for writing, and the functions keep no state between calls.
 */
#include "monitors/statistics/stat_export.h"

#include <QIODevice>
#include <cstdio>
#include <string>

#include "core/string_table.h"
#include "monitors/statistics/stat_row_text.h"
#include "monitors/statistics/stat_texts.h"
#include "network/statistics.h"

namespace vx::ui {

namespace {

constexpr std::string_view kLineEnd = " \r\n";

// Empty text counts as written, so callers may pass a line that got no cells. A short write counts
// as a failure.
bool Put(QIODevice& file, std::string_view text) {
  if (text.empty()) return true;
  return file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// A time or difference: a blank when 0.
std::string TimeOrBlank(uint64_t seconds) { return seconds == 0 ? std::string(" ") : StatTimeText(seconds); }

// The hexadecimal part has at least two digits: 7 gives "7 (0x07)" and 200 gives "200 (0xC8)".
std::string NodeText(int node) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u (0x%.2X)", static_cast<unsigned>(node), static_cast<unsigned>(node));
  return buf;
}

// strnlen stops at the end of the field, so a name that fills it without a terminating zero is not
// read past its end.
std::string RowName(const S_STAT_ENTRY& row) { return std::string(row.Name, strnlen(row.Name, sizeof row.Name)); }

}  // namespace

bool ExportGlobalStatistics(QIODevice& file, std::span<const S_STAT_ENTRY> rows, uint32_t levels) {
  using namespace stat_ids;
  std::string header;
  // The order here must match the order in which the cells of a row are appended below.
  for (uint32_t id : {kColName, kColLevel, kColMark, kColValue, kColLastReset, kColDifference, kColSnapshotTime,
                      kColFirst, kColLast}) {
    if (!header.empty()) header += ';';
    header += ResString(id);
  }
  header += kLineEnd;
  if (!Put(file, header)) return false;
  for (const S_STAT_ENTRY& row : rows) {
    if (!LevelsMeet(row.Levels, levels)) continue;
    // Loaded once, so that the test for 0 and the text use the same number even if the row changes
    // meanwhile.
    const uint64_t difference = StatLoad(row.Difference);
    std::string line = RowName(row);
    line += ';';
    line += StatLevelText(row.Levels);
    line += ';';
    line += StatMarkText(StatMark(row));
    line += ';';
    line += StatValueText(row, StatValue(row));
    line += ';';
    line += TimeOrBlank(StatLoad(row.ResetTime));
    line += ';';
    line += difference == 0 ? std::string(" ") : StatValueText(row, difference);
    line += ';';
    line += TimeOrBlank(StatLoad(row.SnapshotTime));
    line += ';';
    line += TimeOrBlank(StatLoad(row.FirstTime));
    line += ';';
    line += TimeOrBlank(StatLoad(row.LastTime));
    line += kLineEnd;
    if (!Put(file, line)) return false;
  }
  return true;
}

// The range is tested first, which keeps the index inside the table. Node 0 is never exported.
bool NodePresentForExport(const NodeStatTables& nodes, int node) {
  return node >= 1 && node <= 255 && StatValue(nodes[node][NS_NODE_INTO_NET]) != 0;
}

bool ExportLocalStatistics(QIODevice& file, uint32_t levels, bool nodesAsColumns, const NodeStatTables& nodes) {
  const std::string nodeId = ResString(stat_ids::kNodeId);
  // Row names and levels are those of the node rows, equal for all nodes.
  const S_STAT_ENTRY* names = g_StatNodeTemplate;
  if (!nodesAsColumns) {
    std::string header = nodeId;
    // Stays false when no row meets the levels; the header is then the node title alone, without a
    // line end.
    bool any = false;
    for (int r = 0; r < kNodeStatRows; ++r) {
      if (!LevelsMeet(names[r].Levels, levels)) continue;
      header += ';' + RowName(names[r]);
      any = true;
    }
    if (any) header += kLineEnd;
    if (!Put(file, header)) return false;
    for (int n = 1; n <= 255; ++n) {
      if (!NodePresentForExport(nodes, n)) continue;
      std::string line;
      for (int r = 0; r < kNodeStatRows; ++r) {
        const S_STAT_ENTRY& row = nodes[n][r];
        if (!LevelsMeet(row.Levels, levels)) continue;
        // An empty line means this is the first cell, which carries the node in front. Node 7 with
        // two rows gives "7 (0x07);", the first value, ";" and the second value.
        line += line.empty() ? NodeText(n) + ';' : std::string(";");
        line += StatValueText(row, StatValue(row));
      }
      if (!line.empty()) line += kLineEnd;
      if (!Put(file, line)) return false;
    }
    return true;
  }
  std::string header;
  for (int n = 1; n <= 255; ++n) {
    if (!NodePresentForExport(nodes, n)) continue;
    // The title is added with the first present node, so without one the header stays empty and
    // nothing is written.
    header += header.empty() ? nodeId + ';' + NodeText(n) : ';' + NodeText(n);
  }
  if (!header.empty()) header += kLineEnd;
  if (!Put(file, header)) return false;
  for (int r = 0; r < kNodeStatRows; ++r) {
    std::string line;
    for (int n = 1; n <= 255; ++n) {
      if (!NodePresentForExport(nodes, n)) continue;
      const S_STAT_ENTRY& row = nodes[n][r];
      if (!LevelsMeet(row.Levels, levels)) continue;
      line += line.empty() ? RowName(row) + ';' : std::string(";");
      line += StatValueText(row, StatValue(row));
    }
    // A row outside the levels has no cells and leaves no blank line.
    if (!line.empty()) line += kLineEnd;
    if (!Put(file, line)) return false;
  }
  return true;
}

QString NodeExportFileName(const QString& path, int node) {
  const QString part = QStringLiteral("_%1").arg(node, 3, 10, QLatin1Char('0'));
  // For "nodes.txt" (9 characters) the position is 5, just before ".txt"; "ab" with node 7 becomes
  // "_007ab".
  const qsizetype at = path.size() < 4 ? 0 : path.size() - 4;
  QString name = path;
  name.insert(at, part);
  return name;
}

}  // namespace vx::ui
