// The net map window, offscreen: cell colours, texts and quick information
// from the published node table and figures, the statistic selection, the
// commands, keyboard and mouse, the accessible cells and the monitor toggle.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <cstring>

#include "acquisition/run_state.h"
#include "core/parameters.h"
#include "core/text_format.h"
#include "main/monitor_registry.h"
#include "main/window_placements.h"
#include "monitors/net_map/net_map_cell.h"
#include "monitors/net_map/net_map_grid.h"
#include "monitors/net_map/net_map_texts.h"
#include "monitors/net_map/net_map_wnd.h"
#include "network/node_state.h"
#include "network/stat_entry.h"

namespace vx::ui {
namespace {

using Rgb = std::array<int, 3>;
Rgb RgbOf(const QColor& c) { return {c.red(), c.green(), c.blue()}; }

TEST(NetMapCellColor, FollowsStateRunErrorAndPercentage) {
  struct Case {
    uint32_t state;
    bool changed, keep, error, running;
    int dataSel, percent;
    Rgb expected;
  };
  const Case cases[] = {
      {0, false, false, false, true, 0, 0, {200, 200, 200}},
      {0, false, false, false, false, 0, 0, {200, 200, 200}},
      {1, false, false, false, true, 0, 0, {100, 255, 0}},
      {1, false, false, false, false, 0, 0, {200, 255, 200}},
      {2, false, false, false, true, 0, 0, {0, 0, 255}},
      {2, false, false, false, false, 0, 0, {180, 180, 255}},
      {1, true, true, false, true, 0, 0, {255, 255, 0}},
      {0, true, true, false, false, 0, 0, {255, 255, 200}},  // out and kept: yellow, not grey
      {1, true, false, false, true, 0, 0, {100, 255, 0}},    // changed without keep: the state
      {1, false, false, true, true, 0, 0, {255, 0, 0}},      // error over active
      {0, false, false, true, false, 0, 0, {255, 200, 200}},
      {1, false, false, false, true, 5, 0, {240, 240, 240}},  // the percentage scale
      {1, false, false, false, true, 5, 50, {240, 120, 240}},
      {1, false, false, false, true, 5, 33, {240, 161, 240}},  // 240 - 7920 / 100
      {1, false, false, true, true, 5, 100, {240, 0, 240}},   // error cell on the scale too
      {0, false, false, false, true, 5, 100, {200, 200, 200}},  // grey stays grey
  };
  for (const Case& c : cases) {
    NetMapCell cell{c.state, 7, c.changed};
    const NetMapLook look{c.running, c.keep, c.error, c.dataSel, c.percent};
    EXPECT_EQ(RgbOf(NetMapCellColor(cell, look)), c.expected)
        << "state " << c.state << " changed " << c.changed << " keep " << c.keep << " error " << c.error
        << " running " << c.running << " sel " << c.dataSel << " p " << c.percent;
  }
}

TEST(NetMapCell, StatesAndTexts) {
  NetMapCell cell;
  ApplyNodeState(cell, 42, 0);
  EXPECT_EQ(cell.node, kNoNodeShown);  // never seen: empty
  EXPECT_FALSE(cell.changed);
  EXPECT_EQ(NetMapCellText(cell, 0, {}), QString());
  ApplyNodeState(cell, 42, 3);
  EXPECT_EQ(cell.node, 42);
  EXPECT_EQ(cell.state, 1u);
  EXPECT_TRUE(cell.changed);
  cell.changed = false;
  ApplyNodeState(cell, 42, 7);  // unknown state: unchanged
  EXPECT_EQ(cell.state, 1u);
  EXPECT_FALSE(cell.changed);
  ApplyNodeState(cell, 42, 0);
  EXPECT_EQ(cell.node, 42);  // the node that left keeps its ID
  EXPECT_TRUE(cell.changed);
  EXPECT_EQ(NetMapCellText(cell, 0, {}), QStringLiteral("42"));
  EXPECT_EQ(NetMapCellText(cell, 1, {}), QStringLiteral("2A"));
  EXPECT_EQ(NetMapCellText(cell, 2, QStringLiteral("Pump 1")), QStringLiteral("Pump 1"));
  EXPECT_EQ(EffectiveDataSel(47), 47);
  EXPECT_EQ(EffectiveDataSel(48), 0);
  EXPECT_EQ(EffectiveDataSel(0xFFFF), 0);
}

// A window over a published node table; globals restored afterwards.
class NetMapWindow : public testing::Test {
 protected:
  NetMapWindow() : savedParams_(g_Parameters), savedState_(g_ConnectState.load()) {
    g_Parameters.NetMapDataSel = 0;
    g_Parameters.NetMapDisplayMode = 0;
    g_ConnectState = RUN_ONLINE;
  }
  ~NetMapWindow() override {
    PublishNodeStates(NodeTable{});
    g_ConnectState = savedState_;
    g_Parameters = savedParams_;
  }
  void Publish(int node, uint32_t state, uint32_t error = 0, uint64_t since = 0) {
    table_[static_cast<std::size_t>(node)].State = state;
    table_[static_cast<std::size_t>(node)].Error = error;
    table_[static_cast<std::size_t>(node)].Since = since;
    PublishNodeStates(table_);
  }

  S_PARAMETERS savedParams_;
  uint32_t savedState_;
  NodeTable table_{};
};

TEST_F(NetMapWindow, CellsFollowTheNodeTable) {
  CNetMapWnd wnd;
  EXPECT_EQ(wnd.CellText(5), QString());
  EXPECT_EQ(RgbOf(wnd.CellColor(5)), (Rgb{200, 200, 200}));
  Publish(5, 3);
  Publish(9, 2);
  Publish(11, 3, 1);
  wnd.UpdateNodes();
  EXPECT_EQ(wnd.CellText(5), QStringLiteral("5"));
  EXPECT_EQ(RgbOf(wnd.CellColor(5)), (Rgb{100, 255, 0}));
  EXPECT_EQ(RgbOf(wnd.CellColor(9)), (Rgb{0, 0, 255}));
  EXPECT_EQ(RgbOf(wnd.CellColor(11)), (Rgb{255, 0, 0}));
  g_ConnectState = RUN_IDLE;
  EXPECT_EQ(RgbOf(wnd.CellColor(5)), (Rgb{200, 255, 200}));
  g_ConnectState = RUN_ONLINE;

  // Keep changes: out and back stays yellow until acknowledged.
  wnd.Action(kCmdKeepChanges)->trigger();
  EXPECT_TRUE(wnd.Action(kCmdKeepChanges)->isChecked());
  Publish(5, 0);
  wnd.UpdateNodes();
  Publish(5, 3);
  wnd.UpdateNodes();
  EXPECT_EQ(RgbOf(wnd.CellColor(5)), (Rgb{255, 255, 0}));
  wnd.Action(kCmdAcknowledge)->trigger();
  EXPECT_EQ(RgbOf(wnd.CellColor(5)), (Rgb{100, 255, 0}));

  // Clear inactive: out nodes without error become empty cells.
  Publish(5, 0);
  Publish(11, 0, 1);
  wnd.UpdateNodes();
  wnd.OnClearInactive();
  EXPECT_EQ(wnd.Cell(5).node, kNoNodeShown);
  EXPECT_EQ(wnd.Cell(11).node, 11);
  EXPECT_EQ(wnd.Cell(9).node, 9);

  // Reset errors while idle clears the published flags.
  g_ConnectState = RUN_IDLE;
  wnd.OnResetErrors();
  EXPECT_EQ(PublishedNodeState(11).Error, 0u);
}

TEST_F(NetMapWindow, QuickInformation) {
  CNetMapWnd wnd;
  EXPECT_EQ(wnd.QuickInfo(20), QString());  // no node in the cell
  const uint64_t since = 20'000'000ull * 3723;
  Publish(20, 3, 0, since);
  Publish(21, 2, 0, since);
  wnd.UpdateNodes();
  const NodeFigures figures = NodeFiguresSnapshot();
  const QString itt = QString::fromStdString(FormatTimeDiff(false, figures.ittDiff[20]));
  const QString at = QString::fromStdString(FormatTimeStamp(since, true));
  EXPECT_EQ(wnd.QuickInfo(20), QStringLiteral("Quick info on node 20 (0x14)\nITT time diff to preceding node: %1\n"
                                              "Active since: %2").arg(itt, at));
  EXPECT_TRUE(wnd.QuickInfo(21).endsWith(QStringLiteral("Reconfiguring since: ") + at));
  Publish(21, 0, 0, since);
  wnd.UpdateNodes();
  EXPECT_TRUE(wnd.QuickInfo(21).contains(QStringLiteral("\nInactive since: ")));

  // A statistic selected: its row name and the node's value.
  g_Parameters.NetMapDataSel = 1;
  const S_STAT_ENTRY& row = g_StatNode[20][0];
  const QString expected = QStringLiteral("Quick info on node 20 (0x14)\n%1: %2")
                               .arg(QString::fromLatin1(row.Name),
                                    QString::fromStdString(FormatStatValue(row.Format, static_cast<int64_t>(row.Value))));
  EXPECT_EQ(wnd.QuickInfo(20), expected);

  // The accessible cell is named by it.
  g_Parameters.NetMapDataSel = 0;
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(wnd.Grid());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->childCount(), kNetMapCells);
  EXPECT_EQ(grid->child(20)->text(QAccessible::Name), wnd.QuickInfo(20).replace(QLatin1Char('\n'), QStringLiteral("; ")));
  EXPECT_EQ(grid->child(20)->role(), QAccessible::Cell);
  EXPECT_EQ(grid->indexOfChild(grid->child(20)), 20);
}

TEST_F(NetMapWindow, SelectionWritesTheParameterAndBumpsTheGeneration) {
  CNetMapWnd wnd;
  EXPECT_TRUE(wnd.MaximumEdit()->isHidden());
  const uint64_t before = ParametersGeneration();
  wnd.DataSelection()->setCurrentIndex(3);
  emit wnd.DataSelection()->activated(3);
  EXPECT_EQ(g_Parameters.NetMapDataSel, 3);
  EXPECT_GT(ParametersGeneration(), before);
  EXPECT_FALSE(wnd.MaximumEdit()->isHidden());
  for (uint32_t id : {kCmdRefresh, kCmdResetErrors, kCmdAcknowledge, kCmdKeepChanges, kCmdClearInactive})
    EXPECT_FALSE(wnd.Action(id)->isEnabled()) << id;

  wnd.OnVisualizedDataSelChange(0);
  EXPECT_EQ(g_Parameters.NetMapDataSel, 0);
  EXPECT_TRUE(wnd.MaximumEdit()->isHidden());
  EXPECT_TRUE(wnd.Action(kCmdRefresh)->isEnabled());

  // A stored selection out of range shows the node states.
  g_Parameters.NetMapDataSel = 60;
  CNetMapWnd other;
  EXPECT_EQ(other.DataSelection()->currentIndex(), 0);
  EXPECT_TRUE(other.Action(kCmdRefresh)->isEnabled());

  // The display mode is stored too.
  other.Action(kCmdHexadecimal)->trigger();
  EXPECT_EQ(g_Parameters.NetMapDisplayMode, 1u);
  EXPECT_TRUE(other.Action(kCmdHexadecimal)->isChecked());
  EXPECT_FALSE(other.Action(kCmdDecimal)->isChecked());
}

TEST_F(NetMapWindow, ClickAndKeysAskForTheNodesStatistics) {
  Publish(0, 3);
  Publish(17, 3);
  CNetMapWnd wnd;
  wnd.resize(520, 564);
  wnd.show();
  QSignalSpy spy(&wnd, &CNetMapWnd::nodeStatisticsRequested);
  CNetMapGrid* grid = wnd.Grid();
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(17).center());
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.takeFirst().at(0).toInt(), 17);
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(18).center());  // empty cell
  EXPECT_EQ(spy.count(), 0);

  grid->SetCurrent(0);
  QTest::keyClick(grid, Qt::Key_Left);  // stays at the edge
  EXPECT_EQ(grid->Current(), 0);
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(grid->Current(), 17);
  QTest::keyClick(grid, Qt::Key_Return);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.takeFirst().at(0).toInt(), 17);
  QTest::keyClick(grid, Qt::Key_End);
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->Current(), 255);
}

TEST_F(NetMapWindow, MonitorToggleOpensAndClosesIt) {
  const S_WINDOW_PLACEMENTS savedPlacements = g_WindowPlacements;
  RegisterNetMapWindow();
  {
    QWidget mainDialog;
    CMonitorRegistry registry(&mainDialog);
    QCheckBox box;
    registry.Bind(MonitorKind::NetMap, &box);
    g_WindowPlacements.NetMap = {100, 100, 100 + kNetMapWidth, 100 + kNetMapHeight};
    box.setChecked(true);
    auto* wnd = qobject_cast<CNetMapWnd*>(registry.Window(MonitorKind::NetMap));
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->size(), QSize(520, 564));
    EXPECT_EQ(wnd->minimumSize(), wnd->maximumSize());
    EXPECT_TRUE(wnd->windowTitle().startsWith(QStringLiteral("Net map")));
    box.setChecked(false);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(registry.Window(MonitorKind::NetMap), nullptr);
    box.setChecked(true);
    ASSERT_NE(registry.Window(MonitorKind::NetMap), nullptr);
    registry.Window(MonitorKind::NetMap)->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box.isChecked());
  }
  RegisterMonitorFactory(MonitorKind::NetMap, nullptr);
  g_WindowPlacements = savedPlacements;
}

}  // namespace
}  // namespace vx::ui
