// What the fingerprint list shows in its cells, and the texts that its print
// and the information dialog share: pure functions of one row record.
//
// Thread: any (the node ID texts read the display mode and the node map).
#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>

#include "fingerprint/fingerprint.h"

namespace vx::ui {

inline constexpr int kFpColumns = 8;
// Column widths in pixels (630 together).
inline constexpr std::array<int, kFpColumns> kFpColumnWidths = {70, 70, 70, 140, 70, 70, 70, 70};

// A COLORREF value (0x00BBGGRR) as a colour.
QColor FromColorRef(uint32_t colorRef);

// A node ID by the fingerprint display mode: 0 decimal, 1 "0x%02x", 2 the
// node's description from the node map (any other mode: decimal).
QString FingerPrintNodeIdText(int32_t node, uint32_t displayMode);

// The average followed by the difference in per cent: "1000 (5.26%)".
QString FingerPrintDiffText(int32_t average, int32_t diff);

struct FpCell {
  QString text;
  QColor color = Qt::black;
};
// The text and colour of one cell (column 0..7) of a row.
FpCell FingerPrintCell(int column, const S_FINGERPR_RESULT& row, bool compareMode, uint32_t displayMode);

// The background of a cell that is not selected.
QColor FingerPrintCellBackground(int column, bool compareMode, bool allWithin);
// The background of every cell of a selected row.
QColor FingerPrintSelectedBackground();

// Splits a description into two lines for the print and the information
// dialog: a text longer than 34 characters breaks at its last blank within
// the first 34 when that blank stands after position 10; a second line still
// longer than 34 is cut to the length of the first and gets "...".
struct FpDescriptionLines {
  QString line1;
  QString line2;
};
FpDescriptionLines SplitFingerPrintDescription(const QString& text);

// A printed list line: the eight texts, each in its column's format
// ("    %-7.7s" for SID, "%-7.7s" for DID, "%-16.16s" for the others).
QString FingerPrintPrintLine(const std::array<QString, kFpColumns>& cells);

}  // namespace vx::ui
