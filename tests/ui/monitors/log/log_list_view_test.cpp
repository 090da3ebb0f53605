/*
 * Fills a list model directly, with no log file or window, and checks what it and a view built
 * over it report. Entries go in through AddEntry under a number the caller gives, and Flush comes
 * before rows are counted or read. The view filter sits in the global g_Parameters, so a test sets
 * it before adding entries.
 */
#include "monitors/log/log_list_view.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/text_format.h"
#include "ui/monitors/log/log_test_support.h"

namespace vx::ui {
namespace {

class LogListViewTest : public test::LogFixture {
 protected:
  CLogListModel model_;
};

TEST_F(LogListViewTest, TheListTakesOnePageAndRefusesTheNextEntry) {
  for (uint32_t i = 0; i < 10'000; ++i) ASSERT_TRUE(model_.AddEntry(i, S_LOG_ENTRY{i, LOG_RECON}));
  EXPECT_FALSE(model_.AddEntry(10'000, S_LOG_ENTRY{10'000, LOG_RECON}));
  model_.Flush();
  EXPECT_EQ(model_.rowCount(), 10'000);
}

TEST_F(LogListViewTest, AFilteredEntryTakesNoRowButItsNumberIsUsed) {
  g_Parameters.LogViewFilter = ~LOG_RECON;
  // The result tells whether the page took the number, not whether a row appeared: the filtered
  // entry 1 also returns true. Numbers 0 and 2 remain, so row 1 shows number 2.
  EXPECT_TRUE(model_.AddEntry(0, S_LOG_ENTRY{1, LOG_NODE_IN}));
  EXPECT_TRUE(model_.AddEntry(1, S_LOG_ENTRY{2, LOG_RECON}));
  EXPECT_TRUE(model_.AddEntry(2, S_LOG_ENTRY{3, LOG_NODE_OUT}));
  model_.Flush();
  ASSERT_EQ(model_.rowCount(), 2);
  EXPECT_EQ(model_.CellText(1, LogColumn::Number), "2");
  CLogListView view(&model_);
  EXPECT_FALSE(view.SelectByNumber(1));  // inside the range, filtered out
  EXPECT_FALSE(view.SelectByNumber(7));  // outside
  EXPECT_TRUE(view.SelectByNumber(2));
  EXPECT_EQ(view.FirstSelectedRow(), 1);
}

TEST_F(LogListViewTest, AHiddenSyncTargetIsReportedOnceAndForgotten) {
  g_Parameters.LogViewFilter = ~LOG_RECON;
  QSignalSpy hidden(&model_, &CLogListModel::syncItemNotVisible);
  model_.SetSyncTarget(1);
  model_.AddEntry(1, S_LOG_ENTRY{2, LOG_RECON});
  // The first add already reported the hidden target and reset it to -1, so the same number finds
  // no target here and the count stays at 1.
  model_.AddEntry(1, S_LOG_ENTRY{2, LOG_RECON});
  EXPECT_EQ(hidden.count(), 1);
  EXPECT_EQ(model_.SyncTarget(), -1);
}

TEST_F(LogListViewTest, TheTimeMarkDifferenceHasASign) {
  model_.AddEntry(0, S_LOG_ENTRY{1'000'000, LOG_NODE_IN});
  model_.AddEntry(1, S_LOG_ENTRY{3'000'000, LOG_NODE_IN});
  model_.Flush();
  CLogListView view(&model_);
  view.SetTimeMark(1);
  EXPECT_EQ(view.TimeMarkNumber(), 1u);
  // The difference is the row's time minus the mark's: 1,000,000 - 3,000,000 = -2,000,000.
  EXPECT_EQ(view.TimeMarkText(0),
            QString::fromStdString(FormatTimeDiff(true, -2'000'000)) + QStringLiteral(" (Ref=1)"));
  EXPECT_TRUE(view.TimeMarkText(0).startsWith('-'));
}

TEST_F(LogListViewTest, RowsShowTheEntryAndTheIconOfItsClass) {
  S_LOG_ENTRY timeout{5'000, LOG_TIMEOUT};
  timeout.Param1 = 0x02;
  // Node 0 is shown as "?", while node 9 appears as its decimal number.
  timeout.Param2 = LogNode(0);
  timeout.Param3 = LogNode(9);
  model_.AddEntry(4, timeout);
  model_.Flush();
  EXPECT_EQ(model_.CellText(0, LogColumn::EventType), "Timeout");
  EXPECT_EQ(model_.CellText(0, LogColumn::Sender), "?");
  EXPECT_EQ(model_.CellText(0, LogColumn::Receiver), "9");
  EXPECT_EQ(model_.CellText(0, LogColumn::Info), "ACK");
  EXPECT_EQ(CLogListModel::ImageOf(timeout, FormatLogEntry(timeout)), LOGCLASS_ERROR);
  EXPECT_FALSE(model_.data(model_.index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_EQ(model_.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "ID/Sender");
}

}  // namespace
}  // namespace vx::ui
