/*
 * Checks how window rectangles are turned into a fixed binary file and back. The file holds 262
 * rectangles of four 32-bit values, 6 single windows and 256 node windows, so 262 * 16 = 4192
 * bytes. Reading lays the bytes over rectangles that already hold defaults, so a short or missing
 * file leaves the rest as it was.
 */
#include "common/window_placements.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace vx::ui {
namespace {

// Builds the start of a placement file: the full image is made and then cut to 16 bytes per given
// rectangle, so two rectangles give 32 bytes.
std::vector<uint8_t> Rects(std::initializer_list<PlacementRect> rects) {
  S_WINDOW_PLACEMENTS p;
  std::size_t i = 0;
  for (const PlacementRect& r : rects) PlacementAt(p, i++) = r;
  const auto all = PlacementFileBytes(p);
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(rects.size() * 16)};
}

TEST(WindowPlacements, DefaultsAreTheDocumentedRectangles) {
  const S_WINDOW_PLACEMENTS p = DefaultPlacements();
  EXPECT_EQ(p.NetMap, (PlacementRect{100, 100, 620, 664}));
  EXPECT_EQ(p.GlobalStat, (PlacementRect{100, 100, 900, 450}));
  EXPECT_EQ(p.MainDlg, (PlacementRect{0, 0, 0, 0}));
  EXPECT_EQ(p.Protocol, (PlacementRect{100, 100, 800, 400}));
  EXPECT_EQ(p.Log, (PlacementRect{100, 100, 800, 600}));
  EXPECT_EQ(p.FingerPrint, (PlacementRect{100, 100, 800, 600}));
  for (const PlacementRect& r : p.NodeStat) EXPECT_EQ(r, (PlacementRect{100, 100, 900, 450}));
}

TEST(WindowPlacements, FileImageIsLittleEndianInTheFileOrder) {
  S_WINDOW_PLACEMENTS p = DefaultPlacements();
  // The negative value shows two's complement (FE FF FF FF), the second one the byte order.
  p.NetMap = {-2, 0x01020304, 3, 4};
  p.NodeStat[255] = {5, 6, 7, 8};
  const auto bytes = PlacementFileBytes(p);
  ASSERT_EQ(bytes.size(), 4192u);
  const std::vector<uint8_t> first(bytes.begin(), bytes.begin() + 16);
  EXPECT_EQ(first, (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 3, 0, 0, 0, 4, 0, 0, 0}));
  // Main dialog at 32, the last node window at 4,176.
  EXPECT_EQ(bytes[32], 0);
  EXPECT_EQ(bytes[4176], 5);
  EXPECT_EQ(bytes[4188], 8);
}

TEST(WindowPlacements, TwoRectanglesFillTheFirstTwoAndTheNetMapKeepsItsSize) {
  S_WINDOW_PLACEMENTS p = DefaultPlacements();
  ApplyPlacementFileBytes(Rects({{30, 40, 1000, 1000}, {11, 12, 13, 14}}), p);
  // Only left and top are taken from the file. The size stays at the default 620 - 100 = 520 by
  // 664 - 100 = 564, so the 1000s are ignored.
  EXPECT_EQ(p.NetMap, (PlacementRect{30, 40, 30 + 520, 40 + 564}));
  EXPECT_EQ(p.GlobalStat, (PlacementRect{11, 12, 13, 14}));
  EXPECT_EQ(p.Protocol, DefaultPlacements().Protocol);
  EXPECT_EQ(p.NodeStat[0], DefaultPlacements().NodeStat[0]);
}

TEST(WindowPlacements, AValueCutByTheEndOfTheFileKeepsItsDefault) {
  S_WINDOW_PLACEMENTS p = DefaultPlacements();
  std::vector<uint8_t> bytes = Rects({{1, 2, 3, 4}, {5, 6, 7, 8}});
  bytes.resize(16 + 6);  // left of the second rectangle and half of its top
  ApplyPlacementFileBytes(bytes, p);
  // Left was complete and becomes 5. Top had two of its four bytes and stays 100, as do the values
  // after it.
  EXPECT_EQ(p.GlobalStat, (PlacementRect{5, 100, 900, 450}));
}

TEST(WindowPlacements, WrittenFileReadsBackAndAMissingFileChangesNothing) {
  test::TempFolder dir;
  S_WINDOW_PLACEMENTS p = DefaultPlacements();
  // The net map needs its default size here, or reading would not give back what was written.
  p.NetMap = {7, 8, 7 + 520, 8 + 564};
  p.MainDlg = {50, 60, 700, 500};
  p.NodeStat[17] = {1, 2, 3, 4};
  ASSERT_TRUE(WritePlacementFile(dir.File("velmorantix.def"), p));
  EXPECT_EQ(test::ReadAll(dir.File("velmorantix.def")).size(), 4192u);

  S_WINDOW_PLACEMENTS back = DefaultPlacements();
  EXPECT_EQ(ReadPlacementFile(dir.File("velmorantix.def"), back), PlacementReadResult::Read);
  EXPECT_EQ(PlacementFileBytes(back), PlacementFileBytes(p));

  S_WINDOW_PLACEMENTS untouched = DefaultPlacements();
  EXPECT_EQ(ReadPlacementFile(dir.File("missing.def"), untouched), PlacementReadResult::Missing);
  EXPECT_EQ(PlacementFileBytes(untouched), PlacementFileBytes(DefaultPlacements()));
}

TEST(WindowPlacements, AFailedWriteKeepsTheOldFile) {
  test::TempFolder dir;
  const std::string path = dir.File("velmorantix.def");
  S_WINDOW_PLACEMENTS p = DefaultPlacements();
  ASSERT_TRUE(WritePlacementFile(path, p));
  const auto before = test::ReadAll(path);
  p.MainDlg = {9, 9, 9, 9};
  {
    // 100 bytes are far less than the 4192 needed, so the write fails part way.
    test::FileSizeLimit limit(100);
    EXPECT_FALSE(WritePlacementFile(path, p));
  }
  EXPECT_EQ(test::ReadAll(path), before);
}

}  // namespace
}  // namespace vx::ui
