// The fingerprint list's cells: texts and colours by mode and state, node
// IDs by display mode, backgrounds, the description split.
#include "monitors/fingerprint/fingerprint_cells.h"

#include <gtest/gtest.h>

#include "files/node_map.h"

namespace vx::ui {
namespace {

// Checks the functions that turn one comparison result into list cells, backgrounds, a split
// description and a print line, without opening a window. Row builds a result with fixed node IDs
// and times, and the caller varies the state, the average and the difference, which is given in
// hundredths of a per cent. The expectations are literal texts and colours. The node ID test also
// replaces the global node map and puts it back before it ends.
S_FINGERPR_RESULT Row(int32_t state, int32_t avg, int32_t diff) {
  S_FINGERPR_RESULT r;
  r.Sid = 3;
  r.Did = 5;
  r.MinNs = 900;
  r.AvgNs = avg;
  r.MaxNs = 1100;
  r.RefMinNs = 800;
  r.RefAvgNs = 950;
  r.RefMaxNs = 1200;
  r.State = state;
  r.Diff = diff;
  return r;
}

TEST(FingerPrintCells, TheAverageColumnShowsTheDifferenceInPerCent) {
  struct Case {
    int32_t state, avg, diff;
    const char* text;
    bool red;
  };
  // Two differences follow from Row's reference average of 950: (1000 - 950) / 950 is 5.263%, held
  // as 526, and (800 - 950) / 950 is -15.789%, held as -1578. The values 3 and 505 check the
  // leading zero of the fraction, 0.03 and 5.05. Where one side is missing, the 10000 must not
  // appear as a percentage.
  const Case cases[] = {
      {FP_WITHIN_TOLERANCE, 1000, 0, "1000", false},
      {FP_WITHIN_TOLERANCE, 1000, 3, "1000 (0.03%)", false},
      {FP_OUTSIDE_TOLERANCE, 1000, 526, "1000 (5.26%)", true},
      {FP_OUTSIDE_TOLERANCE, 1000, 505, "1000 (5.05%)", true},
      {FP_OUTSIDE_TOLERANCE, 800, -1578, "800 (-15.78%)", true},
      {FP_NOT_IN_REFERENCE, 1000, 10000, "1000 (---)", true},
      {FP_ONLY_IN_REFERENCE, 0, 10000, "---", true},
  };
  for (const Case& c : cases) {
    const FpCell cell = FingerPrintCell(3, Row(c.state, c.avg, c.diff), true, 0);
    EXPECT_EQ(cell.text, QString::fromLatin1(c.text));
    EXPECT_EQ(cell.color, c.red ? QColor(255, 0, 0) : QColor(0, 0, 0)) << c.text;
  }
}

TEST(FingerPrintCells, MissingSidesShowDashesAndOnlyTheAverageIsRed) {
  const S_FINGERPR_RESULT onlyRef = Row(FP_ONLY_IN_REFERENCE, 0, 10000);
  const S_FINGERPR_RESULT notInRef = Row(FP_NOT_IN_REFERENCE, 1000, 10000);
  const char* onlyRefTexts[] = {"3", "5", "---", "---", "---", "800", "950", "1200"};
  const char* notInRefTexts[] = {"3", "5", "900", "1000 (---)", "1100", "---", "---", "---"};
  for (int c = 0; c < kFpColumns; ++c) {
    EXPECT_EQ(FingerPrintCell(c, onlyRef, true, 0).text, QString::fromLatin1(onlyRefTexts[c]));
    EXPECT_EQ(FingerPrintCell(c, notInRef, true, 0).text, QString::fromLatin1(notInRefTexts[c]));
    // Column 3 is red for both of these states, so the check for black leaves it out.
    if (c != 3) {
      EXPECT_EQ(FingerPrintCell(c, onlyRef, true, 0).color, QColor(Qt::black));
    }
  }
  // List mode: the reference columns are empty, nothing is red.
  for (int c = 0; c < kFpColumns; ++c) {
    const FpCell cell = FingerPrintCell(c, Row(FP_OUTSIDE_TOLERANCE, 1000, 526), false, 0);
    EXPECT_EQ(cell.text.isEmpty(), c >= 5);
    EXPECT_EQ(cell.color, QColor(Qt::black));
  }
  EXPECT_EQ(FingerPrintCell(3, Row(FP_OUTSIDE_TOLERANCE, 1000, 526), false, 0).text, QStringLiteral("1000"));
}

TEST(FingerPrintCells, NodeIdsByDisplayMode) {
  // The node map is global. The checks below are EXPECTs, which do not leave the test early, so
  // the line that restores this copy is reached.
  const NodeMapTable saved = g_NodeAlias.Get();
  NodeMapTable map{};
  SetNodeDescription(map[7], "Extruder9");  // kept to 8 bytes
  g_NodeAlias.Set(map);
  EXPECT_EQ(FingerPrintNodeIdText(10, 0), QStringLiteral("10"));
  EXPECT_EQ(FingerPrintNodeIdText(10, 1), QStringLiteral("0x0a"));
  EXPECT_EQ(FingerPrintNodeIdText(10, 2), QString());  // no description
  EXPECT_EQ(FingerPrintNodeIdText(7, 2), QStringLiteral("Extruder"));
  EXPECT_EQ(FingerPrintNodeIdText(300, 2), QString());  // not a node ID
  EXPECT_EQ(FingerPrintNodeIdText(10, 9), QStringLiteral("10"));  // a mode from a bad file: decimal
  g_NodeAlias.Set(saved);
}

TEST(FingerPrintCells, Backgrounds) {
  const QColor grey(0xDE, 0xDE, 0xDE), white(Qt::white), green(0xF0, 0xFF, 0xF0), red(0xFF, 0xF0, 0xF0);
  for (int c = 0; c < kFpColumns; ++c) {
    const QColor list = c <= 1 ? grey : white;
    // Without a comparison the reference columns stay white. With one they turn grey like the two
    // ID columns, and columns 2 to 4 carry the result: green when the last argument is true, red
    // when it is false.
    EXPECT_EQ(FingerPrintCellBackground(c, false, true), list);
    EXPECT_EQ(FingerPrintCellBackground(c, true, true), c <= 1 || c >= 5 ? grey : green);
    EXPECT_EQ(FingerPrintCellBackground(c, true, false), c <= 1 || c >= 5 ? grey : red);
  }
  EXPECT_EQ(FingerPrintSelectedBackground(), QColor(0xF5, 0xF5, 0xFF));
}

TEST(FingerPrintCells, SplitsTheDescriptionAtABlankBeforeColumn34) {
  struct Case {
    const char* text;
    const char* line1;
    const char* line2;
  };
  const Case cases[] = {
      {"Hall 2 network after the cabling was renewed in May", "Hall 2 network after the cabling", "was renewed in May"},
      {"Line A network segment with the new repeaters and the old hub in hall 7", "Line A network segment with the",
       "new repeaters and the old hub i..."},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD", ""},
      {"Short text", "Short text", ""},
      {"Tiny word then-a-very-long-unbroken-word-here", "Tiny word then-a-very-long-unbroken-word-here", ""},
  };
  for (const Case& c : cases) {
    const FpDescriptionLines l = SplitFingerPrintDescription(QString::fromLatin1(c.text));
    EXPECT_EQ(l.line1, QString::fromLatin1(c.line1));
    EXPECT_EQ(l.line2, QString::fromLatin1(c.line2));
  }
}

TEST(FingerPrintCells, PrintLinesUseTheColumnFormats) {
  // The two empty cells still take up their column widths, so the last column keeps its place. Its
  // 21 characters are cut to 16.
  const std::array<QString, kFpColumns> cells = {"3", "5", "900", "1000 (5.26%)", "1100", "", "", "a-text-longer-than-16"};
  const QString line = FingerPrintPrintLine(cells);
  EXPECT_EQ(line, QStringLiteral("    3      5      900             1000 (5.26%)    1100                                            "
                                 "a-text-longer-th"));
}

}  // namespace
}  // namespace vx::ui
