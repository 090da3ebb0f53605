/*
 * Checks how CApeListModel turns ring elements into table rows. A test stores elements in a ring,
 * reads each slot into a copy and passes it to AddElement, which only stages the row; Flush then
 * announces the staged rows to the view. Cell texts depend on the global parameters, so after a
 * format change InvalidateTexts has to be called before the new format is expected.
 */
#include "monitors/protocol_monitor/ape_list_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ui/monitors/protocol_monitor/ape_test_support.h"
#include "monitors/protocol_monitor/ape_row_format.h"

namespace vx::ui {
namespace {

class ApeListModelTest : public test::ApeParamsFixture {
 protected:
  // Goes through ColumnOf because a column's position depends on which columns are shown.
  QString Cell(CApeListModel& m, int row, ApeColumn c) {
    return m.data(m.index(row, m.ColumnOf(c)), Qt::DisplayRole).toString();
  }
  // A failed ASSERT in here leaves only this helper, not the calling test. RingAdd wraps the slot
  // index at the ring's capacity.
  void AddAll(CApeListModel& m, ApeRing& ring, uint32_t from, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      ApeSlotCopy c;
      const uint32_t idx = RingAdd(from, i, ring.Capacity());
      ASSERT_TRUE(ring.ReadSlot(idx, c));
      ASSERT_TRUE(m.AddElement(idx, c, false));
    }
  }
  ApeMonitorState state_;
};

TEST_F(ApeListModelTest, RowsAreAnnouncedInOneBatchPerFlush) {
  ApeRing ring(1000);
  test::StorePacs(ring, 300);
  CApeListModel m(&ring, state_);
  QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
  AddAll(m, ring, 0, 200);
  EXPECT_EQ(m.rowCount(), 0);  // staged only
  // TotalRows already counts the staged rows that rowCount leaves out until Flush.
  EXPECT_EQ(m.TotalRows(), 200);
  m.Flush();
  ASSERT_EQ(inserted.count(), 1);
  // Arguments 1 and 2 of rowsInserted are the first and last new row; argument 0 is the parent.
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 199);
  AddAll(m, ring, 200, 100);
  m.Flush();
  EXPECT_EQ(inserted.count(), 2);
  EXPECT_EQ(m.rowCount(), 300);
  EXPECT_EQ(Cell(m, 299, ApeColumn::Number), "299");
  EXPECT_EQ(Cell(m, 5, ApeColumn::Sender), "6");
  EXPECT_EQ(Cell(m, 0, ApeColumn::Timediff), "");  // the first row has no difference
  EXPECT_FALSE(Cell(m, 1, ApeColumn::Timediff).isEmpty());
}

TEST_F(ApeListModelTest, RowsKeepTheTextsOfTheirElementsAfterTheRingWraps) {
  ApeRing ring(10);
  test::StorePacs(ring, 5);
  CApeListModel m(&ring, state_);
  AddAll(m, ring, 0, 5);
  m.Flush();
  // Nothing was shown yet when the writer goes round the ring: slots 0..7
  // now hold other elements (ACKs from senders 11..18 at the same indexes).
  for (uint32_t i = 5; i < 18; ++i) {
    S_APE_ELEMENT e = test::Element(APE_TYPE_ACK, static_cast<uint8_t>(i + 1), 2, 5'000'000 + i);
    ring.Store(e, nullptr, true);
  }
  // Slot 0 now holds the ACK from sender 11, yet row 0 must still show a PAC from sender 1, so the
  // texts have to come from what the model kept when the row was added.
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cell(m, row, ApeColumn::Number), QString::number(row));
    EXPECT_EQ(Cell(m, row, ApeColumn::Type), "PAC");
    EXPECT_EQ(Cell(m, row, ApeColumn::Sender), QString::number(row + 1));
    EXPECT_FALSE(Cell(m, row, ApeColumn::Timestamp).isEmpty());
    EXPECT_TRUE(m.data(m.index(row, 0), Qt::DecorationRole).isValid());
  }
  EXPECT_FALSE(Cell(m, 3, ApeColumn::Timediff).isEmpty());
  // The view settings change: the same elements in the new format.
  g_Parameters.NodeIdDisplayMode = kNodeIdHex;
  m.InvalidateTexts();
  // This row was shown as 5 above, so its text must be made anew, and from the kept element,
  // because its slot has been overwritten.
  EXPECT_EQ(Cell(m, 4, ApeColumn::Sender), "0x05");
}

TEST_F(ApeListModelTest, ARowBeyondTheKeptSnapshotsShowsNoOtherElementsTexts) {
  const uint32_t n = CApeListModel::kMinSnapshotRows + 100;
  // The row limit has to be raised to n, or AddElement could refuse rows and AddAll would fail.
  g_Parameters.ApeMaxViewElements = n;
  ApeRing ring(n + 50);
  test::StorePacs(ring, n);
  CApeListModel m(&ring, state_);
  AddAll(m, ring, 0, n);
  m.Flush();
  EXPECT_EQ(m.SnapshotRows(), CApeListModel::kMinSnapshotRows);
  EXPECT_EQ(Cell(m, 0, ApeColumn::Sender), "1");  // read from its slot, still current
  // The ring has 50 free slots, so the first 50 of these fill them and the last 10 overwrite slots
  // 0 to 9.
  for (uint32_t i = 0; i < 60; ++i) ring.Store(test::Element(APE_TYPE_ACK, 99, 2, 9'000'000 + i), nullptr, true);
  // Slots 0..9 were overwritten: their rows keep only their numbers.
  EXPECT_EQ(Cell(m, 0, ApeColumn::Number), "0");
  // Empty although this same cell showed 1 before the overwrite: neither an old text nor the new
  // element's sender 99 may appear.
  EXPECT_EQ(Cell(m, 0, ApeColumn::Sender), "");
  EXPECT_EQ(Cell(m, 0, ApeColumn::Type), "");
  EXPECT_EQ(Cell(m, 20, ApeColumn::Sender), "21");
  // StorePacs numbers the senders from 1 to 250 and then starts again.
  EXPECT_EQ(Cell(m, static_cast<int>(n) - 1, ApeColumn::Sender), QString::number((n - 1) % 250 + 1));
}

TEST_F(ApeListModelTest, ATimeThatGoesBackShowsANegativeDifference) {
  ApeRing ring(10);
  ring.Store(test::Element(APE_TYPE_PAC, 1, 2, 5'000'000), nullptr, true);
  ring.Store(test::Element(APE_TYPE_PAC, 1, 2, 4'000'000), nullptr, true);
  state_.firstIndex = 0;
  CApeListModel m(&ring, state_);
  AddAll(m, ring, 0, 2);
  m.Flush();
  // The second element is 1,000,000 ticks older. A plain unsigned subtraction would wrap to a huge
  // positive difference instead of giving a negative one.
  EXPECT_TRUE(Cell(m, 1, ApeColumn::Timediff).startsWith("-")) << Cell(m, 1, ApeColumn::Timediff).toStdString();
}

TEST_F(ApeListModelTest, EndOfBufferRowFollowsTheLastElementAndIsReplaced) {
  ApeRing ring(100);
  test::StorePacs(ring, 3);
  CApeListModel m(&ring, state_);
  ApeSlotCopy c;
  ASSERT_TRUE(ring.ReadSlot(0, c));
  // Passing true puts an end-of-buffer row after the element, so one call makes two rows.
  m.AddElement(0, c, true);
  m.Flush();
  ASSERT_EQ(m.rowCount(), 2);
  EXPECT_TRUE(m.IsEndOfBufferRow(1));
  EXPECT_EQ(Cell(m, 1, ApeColumn::Type), " *** EOB");
  EXPECT_EQ(Cell(m, 1, ApeColumn::Number), "1");
  ASSERT_TRUE(ring.ReadSlot(1, c));
  m.AddElement(1, c, false);
  m.Flush();
  // Still two rows: element 1 took the place of the end-of-buffer row.
  EXPECT_EQ(m.rowCount(), 2);
  EXPECT_FALSE(m.HasEndOfBufferRow());
  m.AddEndOfBuffer();
  m.Flush();
  EXPECT_EQ(m.rowCount(), 3);
  // Only two elements are listed, but the ring holds three.
  EXPECT_EQ(Cell(m, 2, ApeColumn::Number), "3");  // the ring's count
}

TEST_F(ApeListModelTest, RowLimitInRingModeWhileRecordingIsOnePageLessOne) {
  ApeRing ring(100);
  test::StorePacs(ring, 50);
  // The page limit needs both conditions, ring mode and a running recording.
  g_Parameters.ApeRecordMode = 1;
  g_bApeRecording.store(1);
  CApeListModel m(&ring, state_);
  // Stands in for a view and fixes the page at 30 rows.
  m.SetPageRowsFunction([] { return 30; });
  ApeSlotCopy c;
  int accepted = 0;
  for (uint32_t i = 0; i < 50; ++i) {
    ASSERT_TRUE(ring.ReadSlot(i, c));
    // AddElement returns false once the limit is reached, here for the 30th element (i = 29),
    // which leaves 29 accepted.
    if (!m.AddElement(i, c, false)) break;
    ++accepted;
  }
  EXPECT_EQ(accepted, 29);
}

TEST_F(ApeListModelTest, ViewSettingsChangeTheTextsOfTheSameRows) {
  ApeRing ring(100);
  test::StorePacs(ring, 20);
  CApeListModel m(&ring, state_);
  AddAll(m, ring, 0, 20);
  m.Flush();
  EXPECT_EQ(Cell(m, 15, ApeColumn::Sender), "16");
  g_Parameters.NodeIdDisplayMode = kNodeIdHex;
  m.InvalidateTexts();
  EXPECT_EQ(Cell(m, 15, ApeColumn::Sender), "0x10");
  g_Parameters.ApeViewFilter = APE_TYPE_ACK;  // a filtered element adds no row
  ApeSlotCopy c;
  ASSERT_TRUE(ring.ReadSlot(0, c));
  // True even though no row is added: false is kept for a full list, so a loop that stops on false
  // carries on past filtered elements.
  EXPECT_TRUE(m.AddElement(0, c, false));
  EXPECT_EQ(m.TotalRows(), 20);
}

}  // namespace
}  // namespace vx::ui
