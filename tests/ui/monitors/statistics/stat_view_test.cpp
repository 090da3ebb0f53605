// The statistics list and windows, offscreen: rows and levels, snapshot and
// difference, reset times and marks, the resets of all nodes, hold, sort by
// column, the refresh after an engine reset, requests waiting for a run, the
// windows' commands, levels and placements, and the net map's click.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <memory>

#include "common/qt_host.h"
#include "common/window_placements.h"
#include "core/element_stream.h"
#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "main/monitor_registry.h"
#include "monitors/net_map/net_map_grid.h"
#include "monitors/net_map/net_map_wnd.h"
#include "monitors/statistics/stat_export.h"
#include "monitors/statistics/stat_row_text.h"
#include "monitors/statistics/stat_texts.h"
#include "monitors/statistics/stat_view.h"
#include "monitors/statistics/statistics_wnd.h"
#include "network/node_state.h"
#include "network/statistics.h"

namespace vx::ui {
namespace {

// One heap copy of the tables of all nodes. SetUp and TearDown copy it with a single memcpy of
// sizeof g_StatNode, so its only member has to keep the exact type of g_StatNode.
struct NodeTablesBox {
  NodeStatTables t;
};

using namespace stat_ids;

// Whole seconds, as the rows' time fields hold them. Tests move the clock by offsets from it, such
// as kT0 + 5, through SetNow.
constexpr uint64_t kT0 = 1700000000;

// Expected times are built with StatTimeText, so a check tells which second a cell shows without
// spelling out the time format.
QString Time(uint64_t seconds) { return QString::fromStdString(StatTimeText(seconds)); }

// The host of a test, taken back (with its post gate) also when the test
// stops at a failed assertion.
struct HostInstalled {
  explicit HostInstalled(IHost& host) { SetHost(&host); }
  ~HostInstalled() { SetHost(nullptr); }
  // A copy's destructor would clear the installed host while the first object still stands for it.
  HostInstalled(const HostInstalled&) = delete;
  HostInstalled& operator=(const HostInstalled&) = delete;
};

// The views read and write process-wide tables, parameters, placements and the clock. The fixture
// saves these, gives each test zeroed counters at a fixed time, and puts the old contents back
// afterwards.
class StatisticsViews : public testing::Test {
 protected:
  void SetUp() override {
    savedParams_ = g_Parameters;
    savedPlacements_ = g_WindowPlacements;
    savedTimeBase_ = g_TimeBase.load();
    savedGlobal_ = std::make_unique<S_STAT_ENTRY[]>(kGlobalStatRows);
    std::memcpy(savedGlobal_.get(), g_StatGlobal, sizeof g_StatGlobal);
    savedNodes_ = std::make_unique<NodeTablesBox>();
    std::memcpy(&savedNodes_->t, g_StatNode, sizeof g_StatNode);
    for (auto& row : g_StatGlobal) Clear(row);
    for (auto& node : g_StatNode)
      for (auto& row : node) Clear(row);
    // Sort key 1 is names ascending. Level mask 1 is bit 0, so a new window lists the L0 rows only
    // until a test switches a level.
    g_Parameters.StatSortKey = 1;
    g_Parameters.GlobalStatLevels = 1;
    for (auto& l : g_Parameters.NodeStatLevels) l = 1;
    SetNow(kT0);
  }
  void TearDown() override {
    // The node windows go before the parameters and placements are restored, because a closing
    // window stores its levels and placement there. In the other order those values would leak
    // into the next test.
    CloseAllNodeStatisticsWnds();
    // Closed windows are destroyed by a deferred delete. It is run here so that no window outlives
    // its test and works on the restored tables.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_ConnectState = RUN_IDLE;
    g_Parameters = savedParams_;
    g_WindowPlacements = savedPlacements_;
    g_TimeBase = savedTimeBase_;
    std::memcpy(g_StatGlobal, savedGlobal_.get(), sizeof g_StatGlobal);
    std::memcpy(g_StatNode, &savedNodes_->t, sizeof g_StatNode);
  }
  // Zeroes counters, times, marks and snapshot data but keeps what describes the row: name, levels
  // and format. Without these the lists would have no names and RowsAt would find no rows.
  static void Clear(S_STAT_ENTRY& row) {
    const S_STAT_ENTRY keep = row;
    row = S_STAT_ENTRY{};
    std::memcpy(row.Name, keep.Name, sizeof row.Name);
    row.Levels = keep.Levels;
    row.Format = keep.Format;
  }
  // The clock runs in ticks while the rows hold seconds, hence the factor.
  static void SetNow(uint64_t seconds) { g_TimeBase = seconds * kTicksPerSecond; }
  // Gives the indexes, ascending, of the rows that share at least one bit with the mask. Mask 0x3
  // therefore takes rows at L0, at L1 or at both.
  static std::vector<int> RowsAt(const S_STAT_ENTRY* rows, int count, uint32_t mask) {
    std::vector<int> out;
    for (int r = 0; r < count; ++r)
      if (rows[r].Levels & mask) out.push_back(r);
    return out;
  }
  // Gives the name column in the order shown, which need not be the index order.
  static QStringList Names(const CStatView& view) {
    QStringList names;
    for (int row : view.RowsInListOrder()) names << view.RowText(row, 0);
    return names;
  }

  S_PARAMETERS savedParams_{};
  S_WINDOW_PLACEMENTS savedPlacements_{};
  uint64_t savedTimeBase_ = 0;
  std::unique_ptr<S_STAT_ENTRY[]> savedGlobal_;
  std::unique_ptr<NodeTablesBox> savedNodes_;
};

TEST(StatRowText, LevelsMarksNumbersAndSortKeys) {
  // The highest set bit names the level: 0x6 has bits 1 and 2 and gives L2, 0x9 has bits 0 and 3
  // and gives L3. An empty mask reads as L0.
  EXPECT_EQ(StatLevelText(0x1), "L0");
  EXPECT_EQ(StatLevelText(0x0), "L0");
  EXPECT_EQ(StatLevelText(0x6), "L2");
  EXPECT_EQ(StatLevelText(0x9), "L3");
  EXPECT_EQ(StatMarkText(3), "A");
  EXPECT_EQ(StatMarkText(4), "X");
  EXPECT_EQ(StatMarkText(77), " ");  // outside the table
  // Group commas are skipped and reading ends at the decimal point, so "1.500" gives 1 and a unit
  // after the fraction does no harm. Blank text counts as 0.
  EXPECT_EQ(StatTextAsNumber("1,234,567"), 1234567);
  EXPECT_EQ(StatTextAsNumber("-12"), -12);
  EXPECT_EQ(StatTextAsNumber("1.500"), 1);
  EXPECT_EQ(StatTextAsNumber("123.4 µs"), 123);
  EXPECT_EQ(StatTextAsNumber(" "), 0);
  EXPECT_EQ(StatTextAsNumber(""), 0);
  // One header click: the column, the sort key in force before it and the key expected after it.
  struct Click {
    int column;
    uint32_t key, next;
  };
  // A sortable column starts at its first key when another column's key is in force, and a click
  // on its own first key moves to the second where it has one in use. Column 3 owns 5 and 6: 1
  // gives 5, 5 gives 6, 6 gives 5. Column 2 leaves the key alone, and column 6 gives 11 even from
  // 11 or 12.
  const Click clicks[] = {{0, 1, 2}, {0, 2, 1}, {0, 7, 1}, {1, 3, 4}, {1, 4, 3}, {2, 5, 5},  {3, 5, 6},
                          {3, 6, 5}, {3, 1, 5}, {4, 7, 8}, {4, 8, 7}, {5, 9, 10}, {5, 2, 9}, {6, 11, 11},
                          {6, 12, 11}, {6, 1, 11}, {7, 13, 14}, {7, 1, 13}, {8, 15, 16}, {8, 16, 15}};
  for (const Click& c : clicks) EXPECT_EQ(NextStatSortKey(c.column, c.key), c.next) << c.column << " " << c.key;
}

TEST_F(StatisticsViews, RowsFollowTheLevels) {
  g_StatGlobal[GS_CRC_ERROR].Value = 1234;
  // The argument -1 selects the global table; the node windows pass a node number instead.
  CStatView view(-1);
  view.OnInitialUpdate();
  // The comparison covers order as well as content: the first fill has to list the L0 rows by
  // ascending index.
  EXPECT_EQ(view.RowsInListOrder(), RowsAt(g_StatGlobal, kGlobalStatRows, 0x1));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 0), QStringLiteral("CRC-ERROR"));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 1), QStringLiteral("L0"));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 2), QStringLiteral(" "));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 3), QStringLiteral("1,234"));
  EXPECT_EQ(view.RowText(GS_ACK, 0), QString());  // L1: no item
  EXPECT_EQ(view.Model()->headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Last occurance"));

  // OnLevel flips one bit of the mask. Starting from 0x1, this call leaves 0, the next one for
  // level 1 leaves 0x2, and the later one for level 0 brings it to 0x3.
  view.OnLevel(0);  // all levels off: empty
  EXPECT_EQ(view.Model()->ItemCount(), 0);
  view.OnLevel(1);
  EXPECT_EQ(view.LevelMask(), 0x2u);
  std::vector<int> l1 = view.RowsInListOrder();
  // The list is in display order while RowsAt gives index order, so only the set of rows is
  // compared here.
  std::sort(l1.begin(), l1.end());
  EXPECT_EQ(l1, RowsAt(g_StatGlobal, kGlobalStatRows, 0x2));
  view.OnLevel(0);  // appended and sorted in with the others (key 1: names ascending)
  EXPECT_EQ(view.Model()->ItemCount(), static_cast<int>(RowsAt(g_StatGlobal, kGlobalStatRows, 0x3).size()));
  const QStringList names = Names(view);
  // The order expected is that of the UTF-8 bytes, not a locale's collation.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                             [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }));
  EXPECT_EQ(view.RowText(GS_ACK, 1), QStringLiteral("L1"));
}

TEST_F(StatisticsViews, SnapshotThenDifferenceAndOccurrences) {
  S_STAT_ENTRY& crc = g_StatGlobal[GS_CRC_ERROR];
  crc.Value = 10;
  g_StatGlobal[GS_RECON].Value = 4;
  CStatView view(-1);
  view.OnInitialUpdate();
  // Columns 5 to 8 are the difference, the snapshot time, and the first and last occurrence since
  // the snapshot. They stay blank until the row has a snapshot, even though its value is already
  // 10.
  for (int col : {5, 6, 7, 8}) EXPECT_EQ(view.RowText(GS_CRC_ERROR, col).trimmed(), QString()) << col;

  view.SelectRows({GS_CRC_ERROR});
  // With no run active the snapshot is taken at once, so its time shows without a refresh.
  view.OnSnapshotSelected();
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 6), Time(kT0));
  for (int col : {5, 7, 8}) EXPECT_EQ(view.RowText(GS_CRC_ERROR, col).trimmed(), QString()) << col;
  view.UpdateStatistics();  // nothing changed: still no occurrence
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 7).trimmed(), QString());

  SetNow(kT0 + 5);
  crc.Value = 15;
  view.UpdateStatistics();
  // The difference is measured from the snapshot: 15 - 10 = 5. This first change sets both
  // occurrence times.
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 5), QStringLiteral("5"));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 7), Time(kT0 + 5));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 8), Time(kT0 + 5));

  SetNow(kT0 + 9);
  crc.Value = 1020;
  view.UpdateStatistics();
  // Still measured from the snapshot value of 10, not from the last refresh at 15: 1020 - 10 =
  // 1010. The first occurrence stays at kT0 + 5 and only the last one moves.
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 5), QStringLiteral("1,010"));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 7), Time(kT0 + 5));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 8), Time(kT0 + 9));
  EXPECT_EQ(crc.Difference, 1010u);

  // The row without a snapshot shows none.
  g_StatGlobal[GS_RECON].Value = 8;
  view.UpdateStatistics();
  EXPECT_EQ(view.RowText(GS_RECON, 3), QStringLiteral("8"));
  for (int col : {5, 6, 7, 8}) EXPECT_EQ(view.RowText(GS_RECON, col).trimmed(), QString()) << col;
}

TEST_F(StatisticsViews, HoldStopsCounterDrawingButNotOperations) {
  S_STAT_ENTRY& crc = g_StatGlobal[GS_CRC_ERROR];
  CStatView view(-1);
  view.OnInitialUpdate();
  view.OnHold();
  EXPECT_TRUE(view.Held());
  crc.Value = 3;
  // The table already holds 3, but a held view skips drawing on a refresh, so the cell keeps 0.
  view.UpdateStatistics();
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 3), QStringLiteral("0"));
  view.OnSnapshotAll();  // drawn at once
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 3), QStringLiteral("3"));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 6), Time(kT0));
  // The drawing forced by the snapshot did not end the hold: the refresh after this change still
  // leaves 3 in the cell.
  crc.Value = 4;
  view.UpdateStatistics();
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 3), QStringLiteral("3"));
  // The second call releases the hold, and the next refresh catches up with the value of 4.
  view.OnHold();
  view.UpdateStatistics();
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 3), QStringLiteral("4"));
}

TEST_F(StatisticsViews, ResetSetsTheTimeAndKeepsOnlyMarkThree) {
  S_STAT_ENTRY& crc = g_StatGlobal[GS_CRC_ERROR];
  S_STAT_ENTRY& alert = g_StatGlobal[GS_ALERTBURST_ERROR];
  crc.Value = 7;
  crc.Mark = 3;
  alert.Value = 9;
  alert.Mark = 1;
  CStatView view(-1);
  view.OnInitialUpdate();
  // The snapshot at 7 followed by 12 gives each of the fields checked after the reset something to
  // lose or keep: a difference of 5 and a last occurrence at kT0 + 2.
  view.OnSnapshotAll();
  SetNow(kT0 + 2);
  crc.Value = 12;
  view.UpdateStatistics();
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 2), QStringLiteral("A"));
  EXPECT_EQ(view.RowText(GS_ALERTBURST_ERROR, 2), QStringLiteral("!"));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 4), QStringLiteral(" "));  // never reset

  SetNow(kT0 + 60);
  view.OnResetAll();
  EXPECT_EQ(crc.Value, 0u);
  EXPECT_EQ(crc.ResetTime, kT0 + 60);
  EXPECT_EQ(crc.Mark, 3u);
  EXPECT_EQ(alert.Mark, 0u);
  EXPECT_EQ(crc.Difference, 5u);  // difference and last occurrence stay with the row
  EXPECT_EQ(crc.LastTime, kT0 + 2);
  // A snapshot time of 0 means that the row has no snapshot. This is why columns 5 to 8 are blank
  // below although Difference and LastTime still hold values.
  EXPECT_EQ(crc.SnapshotTime, 0u);
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 3), QStringLiteral("0"));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 4), Time(kT0 + 60));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 2), QStringLiteral("A"));
  EXPECT_EQ(view.RowText(GS_ALERTBURST_ERROR, 2), QStringLiteral(" "));
  // Compared without trimming: after a reset these cells are empty strings, unlike the single
  // space of a reset time never set.
  for (int col : {5, 6, 7, 8}) EXPECT_EQ(view.RowText(GS_CRC_ERROR, col), QString()) << col;

  // A reset of selected rows leaves the others.
  crc.Value = 2;
  alert.Value = 2;
  view.SelectRows({GS_ALERTBURST_ERROR});
  view.OnResetSelected();
  EXPECT_EQ(alert.Value, 0u);
  EXPECT_EQ(crc.Value, 2u);
}

TEST_F(StatisticsViews, ResetOfAllStatisticsReachesEveryNode) {
  // Three kinds of reset are told apart here: the global window resets the rows it lists, an open
  // node window resets all rows of its node, and a node without a window has its rows cleared
  // directly.
  g_StatGlobal[GS_CRC_ERROR].Value = 5;
  g_StatGlobal[GS_CRC_ERROR].Mark = 3;
  g_StatGlobal[GS_ACK].Value = 5;  // L1, hidden in the global window: stays
  S_STAT_ENTRY& closedRow = g_StatNode[5][NS_ACK_RX];  // L1, node window closed
  closedRow.Value = 8;
  closedRow.Mark = 3;
  closedRow.Difference = 2;
  closedRow.LastTime = kT0;
  g_StatNode[7][NS_CRC_ERROR_RX].Value = 6;
  g_StatNode[7][NS_CRC_ERROR_RX].Mark = 3;
  g_StatNode[7][NS_ACK_RX].Value = 6;  // hidden by node 7's levels: reset too
  // Opened before the command is triggered, so that node 7 is reset through its window while node
  // 5 is not.
  CStatisticsWnd* node7 = OpenNodeStatisticsWnd(7);
  ASSERT_NE(node7, nullptr);

  CStatisticsWnd global(-1);
  // These two commands take their rows from a node window's list, so the global window offers them
  // disabled.
  EXPECT_FALSE(global.Action(kCmdResetSelectedAllNodes)->isEnabled());
  EXPECT_FALSE(global.Action(kCmdResetAllItemsAllNodes)->isEnabled());
  SetNow(kT0 + 30);
  global.Action(kCmdResetAllStatistics)->trigger();

  EXPECT_EQ(g_StatGlobal[GS_CRC_ERROR].Value, 0u);
  EXPECT_EQ(g_StatGlobal[GS_CRC_ERROR].Mark, 3u);
  EXPECT_EQ(g_StatGlobal[GS_ACK].Value, 5u);
  EXPECT_EQ(closedRow.Value, 0u);
  EXPECT_EQ(closedRow.Mark, 0u);  // the full reset of a closed node clears a mark of 3 too
  EXPECT_EQ(closedRow.Difference, 0u);
  EXPECT_EQ(closedRow.LastTime, 0u);
  EXPECT_EQ(closedRow.ResetTime, kT0 + 30);
  EXPECT_EQ(g_StatNode[7][NS_CRC_ERROR_RX].Value, 0u);
  EXPECT_EQ(g_StatNode[7][NS_CRC_ERROR_RX].Mark, 3u);  // an open window's reset keeps it
  EXPECT_EQ(g_StatNode[7][NS_ACK_RX].Value, 0u);
  EXPECT_EQ(node7->View()->RowText(NS_CRC_ERROR_RX, 4), Time(kT0 + 30));
}

TEST_F(StatisticsViews, ResetOfSelectedItemsOfAllNodesTakesTheSameRows) {
  // Node 5 gets a window while 9 and 200 have none, so the reset has to reach nodes both ways.
  for (int n : {5, 9, 200}) {
    g_StatNode[n][NS_CRC_ERROR_RX].Value = 4;
    g_StatNode[n][NS_CRC_ERROR_TX].Value = 4;
  }
  g_StatGlobal[GS_CRC_ERROR].Value = 4;
  CStatisticsWnd* node5 = OpenNodeStatisticsWnd(5);
  ASSERT_NE(node5, nullptr);
  EXPECT_FALSE(node5->Action(kCmdResetAllStatistics)->isEnabled());
  node5->Action(kCmdResetAllStatistics)->trigger();  // disabled: nothing
  EXPECT_EQ(g_StatNode[9][NS_CRC_ERROR_RX].Value, 4u);
  EXPECT_EQ(g_StatGlobal[GS_CRC_ERROR].Value, 4u);

  node5->View()->SelectRows({NS_CRC_ERROR_RX});
  // The selection in node 5's window names the row for every node. The RX row goes to 0 in all
  // three, and the TX row keeps 4 because it was not selected.
  node5->Action(kCmdResetSelectedAllNodes)->trigger();
  for (int n : {5, 9, 200}) {
    EXPECT_EQ(g_StatNode[n][NS_CRC_ERROR_RX].Value, 0u) << n;
    EXPECT_EQ(g_StatNode[n][NS_CRC_ERROR_TX].Value, 4u) << n;
  }
  EXPECT_EQ(g_StatGlobal[GS_CRC_ERROR].Value, 4u);

  node5->Action(kCmdResetAllItemsAllNodes)->trigger();  // the rows at node 5's levels (L0)
  EXPECT_EQ(g_StatNode[200][NS_CRC_ERROR_TX].Value, 0u);
}

// During a run an open node window takes such resets at its next refresh:
// two before it both act.
TEST_F(StatisticsViews, ResetsOfAllNodesBeforeTheNextRefreshAddUp) {
  g_StatNode[9][NS_CRC_ERROR_RX].Value = 4;
  g_StatNode[9][NS_CRC_ERROR_TX].Value = 4;
  // This row is never selected. It must still hold 4 at the end, which shows that two pending
  // resets do not grow into a reset of the whole node.
  g_StatNode[9][NS_NAK_RX].Value = 4;
  CStatisticsWnd* node5 = OpenNodeStatisticsWnd(5);
  CStatisticsWnd* node9 = OpenNodeStatisticsWnd(9);
  ASSERT_NE(node5, nullptr);
  ASSERT_NE(node9, nullptr);
  // From here the resets are no longer applied at once. They wait in the windows until a refresh
  // hands them to the engine.
  g_ConnectState = RUN_ONLINE;
  SetStatisticsRunActive(true);
  node5->View()->SelectRows({NS_CRC_ERROR_RX});
  node5->Action(kCmdResetSelectedAllNodes)->trigger();
  node5->View()->SelectRows({NS_CRC_ERROR_TX});
  // Node 9's window still holds the request for the RX row. The TX row has to be added to it,
  // since replacing it would leave RX at 4.
  node5->Action(kCmdResetSelectedAllNodes)->trigger();
  // This refresh passes both waiting rows to the engine, so it has to come before
  // ApplyStatRequests, which carries them out.
  node9->View()->UpdateStatistics();
  ApplyStatRequests();  // the fetch thread between blocks
  // A test that starts run activity ends it itself; TearDown puts back only g_ConnectState.
  SetStatisticsRunActive(false);
  g_ConnectState = RUN_IDLE;
  EXPECT_EQ(g_StatNode[9][NS_CRC_ERROR_RX].Value, 0u);
  EXPECT_EQ(g_StatNode[9][NS_CRC_ERROR_TX].Value, 0u);
  EXPECT_EQ(g_StatNode[9][NS_NAK_RX].Value, 4u);
}

TEST_F(StatisticsViews, SortByColumn) {
  g_StatGlobal[GS_CRC_ERROR].Value = 5;
  // The values are chosen so that sorting by text would fail: "1,200" comes before "30" and "5" as
  // text but is the largest number.
  g_StatGlobal[GS_ALERTBURST_ERROR].Value = 1200;
  g_StatGlobal[GS_RECON].Value = 30;
  CStatView view(-1);
  view.OnInitialUpdate();
  const int count = view.Model()->ItemCount();

  view.OnColumnClick(3);
  EXPECT_EQ(g_Parameters.StatSortKey, 5u);
  std::vector<int> order = view.RowsInListOrder();
  // Only the first three places are compared, because the other rows all hold 0 and tie. Ascending
  // order puts those zeros first, so the second check looks at the last three places.
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3),
            (std::vector<int>{GS_ALERTBURST_ERROR, GS_RECON, GS_CRC_ERROR}));
  view.OnColumnClick(3);
  EXPECT_EQ(g_Parameters.StatSortKey, 6u);
  order = view.RowsInListOrder();
  EXPECT_EQ(std::vector<int>(order.end() - 3, order.end()),
            (std::vector<int>{GS_CRC_ERROR, GS_RECON, GS_ALERTBURST_ERROR}));

  view.OnColumnClick(0);
  EXPECT_EQ(g_Parameters.StatSortKey, 1u);
  EXPECT_EQ(view.RowText(view.RowsInListOrder().front(), 0), QStringLiteral("ACK-TIMEOUT"));
  view.OnColumnClick(0);
  EXPECT_EQ(g_Parameters.StatSortKey, 2u);
  EXPECT_EQ(view.RowText(view.RowsInListOrder().front(), 0), QStringLiteral("UNKNOWN ELEMENT TIMEOUT"));
  view.OnColumnClick(2);  // the mark column leaves the key
  EXPECT_EQ(g_Parameters.StatSortKey, 2u);

  // Times: the newest reset first.
  view.SelectRows({GS_RECON});
  SetNow(kT0 + 100);
  view.OnResetSelected();
  view.OnColumnClick(4);
  EXPECT_EQ(g_Parameters.StatSortKey, 7u);
  EXPECT_EQ(view.RowsInListOrder().front(), GS_RECON);
  view.OnColumnClick(4);
  EXPECT_EQ(view.RowsInListOrder().back(), GS_RECON);
  // Two clicks on purpose: the first goes from key 8 to 11 and the second stays at 11, as this
  // column has one direction.
  view.OnColumnClick(6);
  view.OnColumnClick(6);
  EXPECT_EQ(g_Parameters.StatSortKey, 11u);
  EXPECT_EQ(view.Model()->ItemCount(), count);

  // A click on the header does the same as the command.
  QHeaderView* header = view.horizontalHeader();
  view.resize(1100, 400);
  // The widget is shown so that the header is laid out and the section position used for the click
  // is real.
  view.show();
  // The point lies 10 pixels inside column 3, clear of the section's edge, where a press would
  // start resizing. The key goes from 11 to 5.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(3) + 10, header->height() / 2));
  EXPECT_EQ(g_Parameters.StatSortKey, 5u);
}

TEST_F(StatisticsViews, AnEngineResetRedrawsRowsThatStayZero) {
  CStatView view(-1);
  view.OnInitialUpdate();
  EXPECT_EQ(view.RowText(GS_NODE_INTO_NET, 4), QStringLiteral(" "));
  // This takes ticks, unlike SetNow. The value is 0 before and after, so a refresh that compared
  // values alone would leave the reset time column blank.
  ResetStatisticsTimes((kT0 + 3600) * kTicksPerSecond);  // the run start's reset
  view.UpdateStatistics();  // a periodic refresh
  EXPECT_EQ(view.RowText(GS_NODE_INTO_NET, 4), Time(kT0 + 3600));
  EXPECT_EQ(view.RowText(GS_NODE_INTO_NET, 3), QStringLiteral("0"));
}

TEST_F(StatisticsViews, RefreshBeforeTheInitialUpdateIsIgnored) {
  g_StatGlobal[GS_CRC_ERROR].Value = 3;
  CStatView view(-1);
  view.RequestUpdate(true);
  EXPECT_EQ(view.Model()->ItemCount(), 0);
  // Shown records the value last drawn. The ignored refresh must not touch it, since the list has
  // no item yet that could show 3.
  EXPECT_EQ(g_StatGlobal[GS_CRC_ERROR].Shown, 0u);
  view.OnInitialUpdate();
  EXPECT_EQ(g_StatGlobal[GS_CRC_ERROR].Shown, 3u);
}

TEST_F(StatisticsViews, DuringARunTheEngineAppliesTheSnapshot) {
  S_STAT_ENTRY& crc = g_StatGlobal[GS_CRC_ERROR];
  crc.Value = 10;
  CStatView view(-1);
  view.OnInitialUpdate();
  g_ConnectState = RUN_ONLINE;
  SetStatisticsRunActive(true);
  view.SelectRows({GS_CRC_ERROR});
  // The request passes through three stages: the view keeps it, the next refresh gives it to the
  // engine, and ApplyStatRequests writes it into the row. The checks below look at the row between
  // the stages.
  view.OnSnapshotSelected();  // waits for the next refresh
  EXPECT_EQ(crc.SnapshotTime, 0u);
  view.UpdateStatistics();    // asks the engine; the fetch thread has not applied it yet
  EXPECT_EQ(crc.SnapshotTime, 0u);
  crc.Value = 12;
  view.UpdateStatistics();
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 3), QStringLiteral("12"));
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 6).trimmed(), QString());
  ApplyStatRequests();  // the fetch thread between blocks
  // The snapshot takes the value at the moment it is applied, 12, not the 10 that stood there when
  // the command was given.
  EXPECT_EQ(crc.Snapshot, 12u);
  view.UpdateStatistics();
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 6), Time(kT0));
  // Value and snapshot are equal, so the difference stays blank instead of showing 0. The later
  // value of 15 gives 15 - 12 = 3.
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 5).trimmed(), QString());
  crc.Value = 15;
  view.UpdateStatistics();
  EXPECT_EQ(view.RowText(GS_CRC_ERROR, 5), QStringLiteral("3"));
  SetStatisticsRunActive(false);
  g_ConnectState = RUN_IDLE;
}

TEST_F(StatisticsViews, GlobalWindowLevelsButtonsAndStoredState) {
  // Set before the window is built, because the window takes its levels and checked actions from
  // the parameters when created.
  g_Parameters.GlobalStatLevels = 0x3;
  CStatisticsWnd wnd(-1);
  EXPECT_TRUE(wnd.windowTitle().startsWith(QStringLiteral("Global statistics")));
  EXPECT_TRUE(wnd.Action(kCmdLevel0)->isChecked());
  EXPECT_TRUE(wnd.Action(kCmdLevel1)->isChecked());
  EXPECT_FALSE(wnd.Action(kCmdLevel2)->isChecked());
  EXPECT_EQ(wnd.View()->Model()->ItemCount(), static_cast<int>(RowsAt(g_StatGlobal, kGlobalStatRows, 0x3).size()));
  EXPECT_TRUE(wnd.Action(kCmdResetAllStatistics)->isEnabled());
  EXPECT_EQ(wnd.ToolBarAction(kCmdExport)->toolTip(), QStringLiteral("export statistics to CSV-file"));

  // Snapshot buttons: off while idle, on while a run is active; the menu
  // entries always work.
  EXPECT_FALSE(wnd.ToolBarAction(kCmdSnapshotAll)->isEnabled());
  EXPECT_TRUE(wnd.Action(kCmdSnapshotAll)->isEnabled());
  wnd.Action(kCmdSnapshotAll)->trigger();
  EXPECT_EQ(g_StatGlobal[GS_CRC_ERROR].SnapshotTime, kT0);
  g_ConnectState = RUN_ONLINE;
  // The test changes the run state directly, so the buttons have to be told to read it again.
  wnd.UpdateSnapshotButtons();
  EXPECT_TRUE(wnd.ToolBarAction(kCmdSnapshotAll)->isEnabled());
  EXPECT_TRUE(wnd.ToolBarAction(kCmdSnapshotSelected)->isEnabled());
  g_ConnectState = RUN_IDLE;
  wnd.UpdateSnapshotButtons();
  EXPECT_FALSE(wnd.ToolBarAction(kCmdSnapshotSelected)->isEnabled());

  wnd.Action(kCmdLevel3)->trigger();
  // Level 3 adds bit 3 to the starting mask: 0x3 | 0x8 = 0xB. The same value has to be in the
  // parameters after the close.
  EXPECT_EQ(wnd.GetDisplayLevels(), 0xBu);
  EXPECT_TRUE(wnd.Action(kCmdLevel3)->isChecked());
  wnd.Action(kCmdHold)->trigger();
  EXPECT_TRUE(wnd.Action(kCmdHold)->isChecked());
  EXPECT_TRUE(wnd.View()->Held());
  wnd.close();
  EXPECT_EQ(g_Parameters.GlobalStatLevels, 0xB);
}

TEST_F(StatisticsViews, NodeWindowOpensOnceAndKeepsPlaceAndLevels) {
  CStatisticsWnd* wnd = OpenNodeStatisticsWnd(9);
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(wnd->windowTitle(), QStringLiteral("Statistics on node: 9 (0x09)"));
  EXPECT_EQ(OpenNodeStatisticsWnd(9), wnd);  // brought to the top, not a second one
  EXPECT_EQ(NodeStatisticsView(9), wnd->View());
  EXPECT_EQ(wnd->View()->RowCount(), kNodeStatRows);
  wnd->resize(640, 333);
  // Flips bit 2 of the starting mask 0x1, which gives the 0x5 that is stored and later restored.
  wnd->Action(kCmdLevel2)->trigger();
  wnd->close();
  // Runs the deferred delete of the closed window, so that the next lookup finds none and the
  // reopening below builds a new one from the stored placement and levels.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(NodeStatisticsWnd(9), nullptr);
  EXPECT_EQ(g_Parameters.NodeStatLevels[9], 0x5);
  EXPECT_EQ(g_WindowPlacements.NodeStat[9].Width(), 640);
  EXPECT_EQ(g_WindowPlacements.NodeStat[9].Height(), 333);

  wnd = OpenNodeStatisticsWnd(9);
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(wnd->size(), QSize(640, 333));
  EXPECT_EQ(wnd->GetDisplayLevels(), 0x5u);
  EXPECT_TRUE(wnd->Action(kCmdLevel2)->isChecked());
  // A number past the node range yields null and no window, so callers have to check the result.
  EXPECT_EQ(OpenNodeStatisticsWnd(256), nullptr);
}

TEST_F(StatisticsViews, NetMapClickOpensTheNodesWindow) {
  NodeTable table{};
  table[17].State = 3;
  PublishNodeStates(table);
  g_StatNode[17][NS_CRC_ERROR_RX].Value = 21;
  {
    // The map lives in an inner block so that its destructor has run before the check that node
    // 17's window is gone.
    CNetMapWnd netMap;
    netMap.resize(520, 564);
    netMap.show();
    CNetMapGrid* grid = netMap.Grid();
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(17).center());
    CStatisticsWnd* wnd = NodeStatisticsWnd(17);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("Statistics on node: 17 (0x11)"));
    EXPECT_EQ(wnd->View()->RowText(NS_CRC_ERROR_RX, 3), QStringLiteral("21"));
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(17).center());
    EXPECT_EQ(NodeStatisticsWnd(17), wnd);
  }
  EXPECT_EQ(NodeStatisticsWnd(17), nullptr);  // they go with the net map
  // The published node states are shared beyond this test, so an empty table replaces them.
  PublishNodeStates(NodeTable{});
}

TEST_F(StatisticsViews, RefreshMessagesReachTheWindows) {
  CQtHost host;
  // Declared after host and therefore destroyed first, so the host pointer is cleared while the
  // object still exists.
  HostInstalled installed(host);
  {
    CStatisticsWnd global(-1);
    CStatisticsWnd* node = OpenNodeStatisticsWnd(4);
    ASSERT_NE(node, nullptr);
    // Rows as a record file's trailer leaves them while idle: every column.
    g_StatGlobal[GS_CRC_ERROR].Value = 2;
    g_StatGlobal[GS_CRC_ERROR].ResetTime = kT0 - 100;
    g_StatGlobal[GS_RECON].ResetTime = kT0 - 50;  // a value that stays 0
    g_StatNode[4][NS_CRC_ERROR_RX].Value = 9;
    PostToMainDlg(WM_GLOBAL_STAT_UPDATE);
    PostToMainDlg(WM_NODE_STAT_UPDATE, 4);
    // Messages are only queued by the post. The second pass delivers what handling the first one
    // may have queued in turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(global.View()->RowText(GS_CRC_ERROR, 3), QStringLiteral("2"));
    EXPECT_EQ(global.View()->RowText(GS_RECON, 4), Time(kT0 - 50));
    EXPECT_EQ(node->View()->RowText(NS_CRC_ERROR_RX, 3), QStringLiteral("9"));
    // The last refresh at a run's end.
    g_StatNode[4][NS_CRC_ERROR_RX].Value = 10;
    // This notice carries no node number, yet node 4's open window has to pick up the new value.
    host.Notify(WindowNotice::StatRequestUpdate, 0, 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(node->View()->RowText(NS_CRC_ERROR_RX, 3), QStringLiteral("10"));
  }
}

TEST_F(StatisticsViews, MonitorToggleOpensAndClosesTheGlobalWindow) {
  // The factory has to be known before the box is bound and checked, because the registry builds
  // the window with it.
  RegisterStatisticsWindows();
  {
    QWidget mainDialog;
    CMonitorRegistry registry(&mainDialog);
    QCheckBox box;
    registry.Bind(MonitorKind::GlobalStatistics, &box);
    EXPECT_TRUE(box.isEnabled());
    // Checking the box creates the window. In the other direction, closing the window clears the
    // box and the registry forgets it once the deferred delete has run.
    box.setChecked(true);
    auto* wnd = qobject_cast<CStatisticsWnd*>(registry.Window(MonitorKind::GlobalStatistics));
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(wnd->IsGlobal());
    wnd->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(registry.Window(MonitorKind::GlobalStatistics), nullptr);
  }
  // The registered factory outlasts the registry object, so it is taken out again for the tests
  // that follow.
  RegisterMonitorFactory(MonitorKind::GlobalStatistics, nullptr);
}

}  // namespace
}  // namespace vx::ui
