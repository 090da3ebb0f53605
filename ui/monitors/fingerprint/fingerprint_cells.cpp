/*
 * Formats one fingerprint result row for display and print. FingerPrintCell first writes a
 * column's plain value; in compare mode the row's state may then replace that text or turn it red.
 * Backgrounds are chosen separately, from the column and the overall result. The print line takes
 * finished texts and cuts or pads each to a fixed width, so a long one cannot shift those after
 * it.
 */
#include "monitors/fingerprint/fingerprint_cells.h"

#include <cstdlib>
#include <string_view>

#include "files/node_map.h"

namespace vx::ui {

namespace {

// Reads the same 32 bits as unsigned, so -1 prints as 4294967295.
QString Unsigned(int32_t value) { return QString::number(static_cast<uint32_t>(value)); }

const QString& Dashes() {
  static const QString dashes = QStringLiteral("---");
  return dashes;
}

// "%-N.Ns": the text cut to n characters, padded with blanks to n.
QString Column(const QString& text, int n) { return text.left(n).leftJustified(n, QLatin1Char(' ')); }

}  // namespace

// Red is the low byte: 0x0000FF gives (255, 0, 0), and 0xFFF5F5 gives (245, 245, 255), a pale
// blue.
QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QString FingerPrintNodeIdText(int32_t node, uint32_t displayMode) {
  // The width pads but never cuts: 5 gives 0x05 and 300 gives 0x12c.
  if (displayMode == 1) return QStringLiteral("0x%1").arg(static_cast<uint32_t>(node), 2, 16, QLatin1Char('0'));
  if (displayMode == 2) {
    // The ID is the index into the node map, so one outside 0 to 255 gives an empty text before
    // the table is touched.
    if (node < 0 || node > 255) return {};
    return g_NodeAlias.With([node](const NodeMapTable& t) {
      const std::string_view d = NodeDescriptionText(t[static_cast<std::size_t>(node)]);
      return QString::fromLatin1(d.data(), static_cast<qsizetype>(d.size()));  // Windows-1252 bytes
    });
  }
  return QString::number(node);
}

QString FingerPrintDiffText(int32_t average, int32_t diff) {
  // Widened first, because the magnitude of the smallest int32_t does not fit in 32 bits. diff
  // counts hundredths of a per cent: -526 splits into 5 and 26 and reads "(-5.26%)". The sign is
  // added apart, since -26 / 100 is 0 and would lose it.
  const int64_t magnitude = std::llabs(static_cast<int64_t>(diff));
  return QStringLiteral("%1 (%2%3.%4%)")
      .arg(Unsigned(average), diff < 0 ? QStringLiteral("-") : QString())
      .arg(magnitude / 100)
      .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

FpCell FingerPrintCell(int column, const S_FINGERPR_RESULT& r, bool compareMode, uint32_t displayMode) {
  FpCell cell;
  switch (column) {
    case 0: cell.text = FingerPrintNodeIdText(r.Sid, displayMode); break;
    case 1: cell.text = FingerPrintNodeIdText(r.Did, displayMode); break;
    case 2: cell.text = Unsigned(r.MinNs); break;
    case 3: cell.text = Unsigned(r.AvgNs); break;
    case 4: cell.text = Unsigned(r.MaxNs); break;
    case 5: cell.text = Unsigned(r.RefMinNs); break;
    case 6: cell.text = Unsigned(r.RefAvgNs); break;
    case 7: cell.text = Unsigned(r.RefMaxNs); break;
    default: return cell;
  }
  if (!compareMode) {
    if (column >= 5) cell.text.clear();
    return cell;
  }
  const QColor red = FromColorRef(0x0000FF);
  switch (r.State) {
    case FP_WITHIN_TOLERANCE:
      // A zero difference keeps the plain average; 1000 with a Diff of 12 reads "1000 (0.12%)" and
      // stays black.
      if (column == 3 && r.Diff != 0) cell.text = FingerPrintDiffText(r.AvgNs, r.Diff);
      break;
    case FP_OUTSIDE_TOLERANCE:
      if (column == 3) {
        cell.text = FingerPrintDiffText(r.AvgNs, r.Diff);
        cell.color = red;
      }
      break;
    case FP_NOT_IN_REFERENCE:
      if (column >= 5) cell.text = Dashes();
      if (column == 3) {
        cell.text = QStringLiteral("%1 (---)").arg(r.AvgNs);
        cell.color = red;
      }
      break;
    case FP_ONLY_IN_REFERENCE:
      // The row has no current values, so the dashes stand in columns 2 to 4 and the red falls on
      // those in column 3.
      if (column >= 2 && column <= 4) cell.text = Dashes();
      if (column == 3) cell.color = red;
      break;
    default:
      break;
  }
  return cell;
}

QColor FingerPrintCellBackground(int column, bool compareMode, bool allWithin) {
  if (column <= 1) return FromColorRef(0xDEDEDE);
  if (!compareMode) return FromColorRef(0xFFFFFF);
  // Low byte first, 0xF0FFF0 is a pale green and 0xF0F0FF a pale red.
  if (column <= 4) return FromColorRef(allWithin ? 0xF0FFF0 : 0xF0F0FF);
  return FromColorRef(0xDEDEDE);
}

QColor FingerPrintSelectedBackground() { return FromColorRef(0xFFF5F5); }

FpDescriptionLines SplitFingerPrintDescription(const QString& text) {
  constexpr qsizetype kLine = 34;
  FpDescriptionLines lines{text, {}};
  if (text.size() <= kLine) return lines;
  const qsizetype blank = text.left(kLine).lastIndexOf(QLatin1Char(' '));
  // Also catches -1, the result when there is no blank; the text then stays whole in line1,
  // however long it is.
  if (blank <= 10) return lines;
  lines.line1 = text.left(blank);
  lines.line2 = text.mid(blank + 1);
  // The dots come on top of the cut: with a first line of 30 characters the second has 33.
  if (lines.line2.size() > kLine) lines.line2 = lines.line2.left(lines.line1.size()) + QStringLiteral("...");
  return lines;
}

QString FingerPrintPrintLine(const std::array<QString, kFpColumns>& cells) {
  QString line = QStringLiteral("    ") + Column(cells[0], 7) + Column(cells[1], 7);
  for (int c = 2; c < kFpColumns; ++c) line += Column(cells[static_cast<std::size_t>(c)], 16);
  return line;
}

}  // namespace vx::ui
