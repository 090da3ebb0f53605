// The net map window, offscreen: cell colours, texts and quick information
// from the published node table and figures, the statistic selection, the
// commands, keyboard and mouse, the accessible cells and the monitor toggle.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>
#include <cstring>

#include "common/window_placements.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/text_format.h"
#include "main/monitor_registry.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/net_map/net_map_cell.h"
#include "monitors/net_map/net_map_grid.h"
#include "monitors/net_map/net_map_texts.h"
#include "monitors/net_map/net_map_wnd.h"
#include "network/node_state.h"
#include "network/stat_entry.h"

namespace vx::ui {
namespace {

using Rgb = std::array<int, 3>;
// Checks the net map from the inside out: first the pure functions that turn a cell's state into a
// colour and a text, then the whole window. In the window tests data takes one path: Publish puts
// a node table in place, UpdateNodes brings it into the cells, and the tests read colours, texts
// and quick information from there. Run state and parameters are globals that the window reads and
// partly writes, so the fixture saves and restores them. Later tests drive the commands by menu,
// mouse, keyboard and accessibility interface, and measure the layout and the painted pixels.
Rgb RgbOf(const QColor& c) { return {c.red(), c.green(), c.blue()}; }

TEST(NetMapCellColor, FollowsStateRunErrorAndPercentage) {
  struct Case {
    uint32_t state;
    bool changed, keep, error, running;
    int dataSel, percent;
    Rgb expected;
  };
  // The rows fix the precedence. A kept change wins over everything else shown here, even over the
  // grey of a node that is out. With node states selected, an error comes next and then the state.
  // With a statistic selected, a node that is out stays grey and the others go on the percentage
  // scale. While not running, the state colours are paler.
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
    // The changed flag belongs to the cell, while keep and error are part of the look, so the
    // values of a row are split between the two. The node number is the same for every row.
    NetMapCell cell{c.state, 7, c.changed};
    const NetMapLook look{c.running, c.keep, c.error, c.dataSel, c.percent};
    EXPECT_EQ(RgbOf(NetMapCellColor(cell, look)), c.expected)
        << "state " << c.state << " changed " << c.changed << " keep " << c.keep << " error " << c.error
        << " running " << c.running << " sel " << c.dataSel << " p " << c.percent;
  }
}

TEST(NetMapCell, StatesAndTexts) {
  NetMapCell cell;
  // State 0 on a fresh cell leaves it empty, so nodes that were never there don't fill the map
  // with numbers.
  ApplyNodeState(cell, 42, 0);
  EXPECT_EQ(cell.node, kNoNodeShown);  // never seen: empty
  EXPECT_FALSE(cell.changed);
  EXPECT_EQ(NetMapCellText(cell, 0, {}), QString());
  // The published state 3 becomes the cell's state 1, and the first appearance of a node already
  // counts as a change.
  ApplyNodeState(cell, 42, 3);
  EXPECT_EQ(cell.node, 42);
  EXPECT_EQ(cell.state, 1u);
  EXPECT_TRUE(cell.changed);
  // Cleared by hand, so that the next step can show that an unknown state doesn't set it again.
  cell.changed = false;
  ApplyNodeState(cell, 42, 7);  // unknown state: unchanged
  EXPECT_EQ(cell.state, 1u);
  EXPECT_FALSE(cell.changed);
  ApplyNodeState(cell, 42, 0);
  EXPECT_EQ(cell.node, 42);  // the node that left keeps its ID
  EXPECT_TRUE(cell.changed);
  EXPECT_EQ(NetMapCellText(cell, 0, {}), QStringLiteral("42"));
  // 42 is 2 x 16 + 10, hence 2A, without a prefix.
  EXPECT_EQ(NetMapCellText(cell, 1, {}), QStringLiteral("2A"));
  EXPECT_EQ(NetMapCellText(cell, 2, QStringLiteral("Pump 1")), QStringLiteral("Pump 1"));
  // 47 is the last valid selection; anything above falls back to 0, the node states.
  EXPECT_EQ(EffectiveDataSel(47), 47);
  EXPECT_EQ(EffectiveDataSel(48), 0);
  EXPECT_EQ(EffectiveDataSel(0xFFFF), 0);
}

// A window over a published node table; globals restored afterwards.
class NetMapWindow : public testing::Test {
 protected:
  // The initialisers save the globals before the body changes them. The run state is set to online
  // so that the strong colours apply unless a test says otherwise.
  NetMapWindow() : savedParams_(g_Parameters), savedState_(g_ConnectState.load()) {
    g_Parameters.NetMapDataSel = 0;
    g_Parameters.NetMapDisplayMode = 0;
    g_ConnectState = RUN_ONLINE;
  }
  // Publishes an empty table, so that no node of this test is left for the next one. The windows
  // are locals of the test bodies and are gone by then.
  ~NetMapWindow() override {
    PublishNodeStates(NodeTable{});
    g_ConnectState = savedState_;
    g_Parameters = savedParams_;
  }
  // Changes one node in the fixture's table and publishes the whole table, so nodes set earlier
  // stay as they were. All three fields are replaced: leaving out the error or the time resets it
  // to 0. A window already open shows the result after UpdateNodes.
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
  // The colour is worked out when it is asked for, so a new run state shows without another
  // UpdateNodes.
  g_ConnectState = RUN_IDLE;
  EXPECT_EQ(RgbOf(wnd.CellColor(5)), (Rgb{200, 255, 200}));
  g_ConnectState = RUN_ONLINE;

  // Keep changes: out and back stays yellow until acknowledged.
  wnd.Action(kCmdKeepChanges)->trigger();
  EXPECT_TRUE(wnd.Action(kCmdKeepChanges)->isChecked());
  // Leaving and returning need an update each. With a single one the cell would just see state 3
  // again and notice no change.
  Publish(5, 0);
  wnd.UpdateNodes();
  Publish(5, 3);
  wnd.UpdateNodes();
  EXPECT_EQ(RgbOf(wnd.CellColor(5)), (Rgb{255, 255, 0}));
  // Acknowledging drops the mark of the change but not the state, so the cell goes back to green.
  wnd.Action(kCmdAcknowledge)->trigger();
  EXPECT_EQ(RgbOf(wnd.CellColor(5)), (Rgb{100, 255, 0}));

  // Clear inactive: out nodes without error become empty cells.
  Publish(5, 0);
  // The error has to be given again here, as Publish would otherwise reset it, and the cell would
  // then be cleared together with that of node 5.
  Publish(11, 0, 1);
  wnd.UpdateNodes();
  wnd.OnClearInactive();
  EXPECT_EQ(wnd.Cell(5).node, kNoNodeShown);
  EXPECT_EQ(wnd.Cell(11).node, 11);
  // Node 9 is reconfiguring, not out, so the command leaves it alone.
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
  // The figure is taken from the same snapshot function the program offers, so the expected text
  // holds whatever value is stored there.
  const NodeFigures figures = NodeFiguresSnapshot();
  const QString itt = QString::fromStdString(FormatTimeDiff(false, figures.ittDiff[20]));
  const QString at = QString::fromStdString(FormatTimeStamp(since, true));
  EXPECT_EQ(wnd.QuickInfo(20), QStringLiteral("Quick info on node 20 (0x14)\nITT time diff to preceding node: %1\n"
                                              "Active since: %2").arg(itt, at));
  EXPECT_TRUE(wnd.QuickInfo(21).endsWith(QStringLiteral("Reconfiguring since: ") + at));
  Publish(21, 0, 0, since);
  wnd.UpdateNodes();
  EXPECT_TRUE(wnd.QuickInfo(21).contains(QStringLiteral("\nInactive since: ")));
  // A state whose time is not known has no time, in any state.
  for (uint32_t state : {3u, 2u, 0u}) {
    // A time of 0 stands for not known and must not be formatted as a real time.
    Publish(21, state, 0, 0);
    wnd.UpdateNodes();
    EXPECT_TRUE(wnd.QuickInfo(21).endsWith(QStringLiteral(" since: n.a."))) << wnd.QuickInfo(21).toStdString();
  }

  // A statistic selected: its row name and the node's value.
  g_Parameters.NetMapDataSel = 1;
  // Selection 0 means the node states, so selection 1 is row 0 of the node's statistics.
  const S_STAT_ENTRY& row = g_StatNode[20][0];
  const QString expected = QStringLiteral("Quick info on node 20 (0x14)\n%1: %2")
                               .arg(QString::fromLatin1(row.Name),
                                    QString::fromStdString(FormatStatValue(row.Format, static_cast<int64_t>(row.Value))));
  // The parameter was written directly, with no call to the window: the text follows the selection
  // in force at the moment of the question.
  EXPECT_EQ(wnd.QuickInfo(20), expected);

  // The accessible cell is named by it.
  g_Parameters.NetMapDataSel = 0;
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(wnd.Grid());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->childCount(), kNetMapCells);
  // The name is a single line, so the line breaks of the quick information become "; ".
  EXPECT_EQ(grid->child(20)->text(QAccessible::Name), wnd.QuickInfo(20).replace(QLatin1Char('\n'), QStringLiteral("; ")));
  EXPECT_EQ(grid->child(20)->role(), QAccessible::Cell);
  // Child and index have to agree in both directions, or a screen reader would announce the wrong
  // cell.
  EXPECT_EQ(grid->indexOfChild(grid->child(20)), 20);
}

TEST_F(NetMapWindow, SelectionWritesTheParameterAndBumpsTheGeneration) {
  CNetMapWnd wnd;
  EXPECT_TRUE(wnd.MaximumEdit()->isHidden());
  // The generation has to grow with each stored change, so that readers can tell that the
  // parameters are new. The test asks for growth, not for a step of exactly one.
  const uint64_t before = ParametersGeneration();
  wnd.DataSelection()->setCurrentIndex(3);
  // Setting the index in code doesn't emit activated, which Qt keeps for a choice made by the
  // user, so the test sends it itself.
  emit wnd.DataSelection()->activated(3);
  EXPECT_EQ(g_Parameters.NetMapDataSel, 3);
  EXPECT_GT(ParametersGeneration(), before);
  EXPECT_FALSE(wnd.MaximumEdit()->isHidden());
  // These commands work on node states, so they are disabled while a statistic is shown.
  for (uint32_t id : {kCmdRefresh, kCmdResetErrors, kCmdAcknowledge, kCmdKeepChanges, kCmdClearInactive})
    EXPECT_FALSE(wnd.Action(id)->isEnabled()) << id;

  wnd.OnVisualizedDataSelChange(0);
  EXPECT_EQ(g_Parameters.NetMapDataSel, 0);
  EXPECT_TRUE(wnd.MaximumEdit()->isHidden());
  EXPECT_TRUE(wnd.Action(kCmdRefresh)->isEnabled());

  // A stored selection out of range shows the node states.
  g_Parameters.NetMapDataSel = 60;
  // A second window, because the stored value is taken up when a window is built. 60 is above the
  // last selection, 47.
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
  // Published before the window exists and with no UpdateNodes afterwards, so the window has to
  // fetch the states itself.
  Publish(0, 3);
  Publish(17, 3);
  CNetMapWnd wnd;
  wnd.resize(520, 564);
  wnd.show();
  QSignalSpy spy(&wnd, &CNetMapWnd::nodeStatisticsRequested);
  CNetMapGrid* grid = wnd.Grid();
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(17).center());
  ASSERT_EQ(spy.count(), 1);
  // Taking the signal out empties the spy, so the count of 0 after the click on the empty cell
  // means that no new request came.
  EXPECT_EQ(spy.takeFirst().at(0).toInt(), 17);
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(18).center());  // empty cell
  EXPECT_EQ(spy.count(), 0);

  grid->SetCurrent(0);
  QTest::keyClick(grid, Qt::Key_Left);  // stays at the edge
  EXPECT_EQ(grid->Current(), 0);
  // A row has 16 cells: Down goes from 0 to 16, and Right from there to 17.
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(grid->Current(), 17);
  QTest::keyClick(grid, Qt::Key_Return);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.takeFirst().at(0).toInt(), 17);
  // End goes to the last cell, 255, and Down has nowhere to go from there, so the position must
  // stay in range.
  QTest::keyClick(grid, Qt::Key_End);
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->Current(), 255);
}


TEST_F(NetMapWindow, TheMenuHoldsEveryCommandAndEachEntryIsItsToolbarButtonsTwin) {
  CNetMapWnd wnd;
  struct Popup {
    QString title;
    QStringList entries;  // "-" a separator
  };
  // The texts are compared character by character, with their spelling, their ampersands for the
  // access keys and the shortcuts in brackets.
  const Popup expected[] = {
      {"&Velmorantix", {"Connect/Disconnect [F2]"}},
      {"&Net map", {"Refresh [F5]", "-", "&Help", "-", "Close"}},
      {"&Display", {"&Hexadecimal [CTRL+H]", "&Decimal [CTRL+D]", "Mapping [CTRL+M]"}},
      {"N&odes",
       {"&Clear incative nodes [F4]", "&Reset error nodes [F6]", "&Acknowledge changes [F8]",
        "&Keep changes [SHIFT+F8]"}},
  };
  const QList<QAction*> popups = wnd.menuBar()->actions();
  // Has to stop the test on a mismatch, since the loop uses the same index for both lists.
  ASSERT_EQ(popups.size(), static_cast<qsizetype>(std::size(expected)));
  QList<QAction*> inMenus;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(popups[i]->text(), expected[i].title);
    QStringList texts;
    for (QAction* a : popups[i]->menu()->actions()) {
      texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
      if (!a->isSeparator()) inMenus << a;
    }
    EXPECT_EQ(texts, expected[i].entries) << expected[i].title.toStdString();
  }
  // Every toolbar button's command is a menu entry: the same action.
  int buttons = 0;
  for (QAction* a : wnd.ToolBar()->actions()) {
    if (a->isSeparator()) continue;
    ++buttons;
    // Compares pointers, not texts: with one shared action, the checked and enabled states of
    // button and menu entry can't drift apart.
    EXPECT_TRUE(inMenus.contains(a)) << a->toolTip().toStdString();
  }
  // The menus hold 11 commands, so two of them have no button. The fixed number also catches a
  // toolbar that is empty, for which the loop would check nothing.
  EXPECT_EQ(buttons, 9);

  // The entries do what their buttons do.
  Publish(5, 0);
  wnd.UpdateNodes();
  wnd.menuBar()->actions()[2]->menu()->actions()[0]->trigger();  // Hexadecimal
  EXPECT_EQ(g_Parameters.NetMapDisplayMode, 1u);
  EXPECT_TRUE(wnd.Action(kCmdHexadecimal)->isChecked());
  wnd.menuBar()->actions()[3]->menu()->actions()[0]->trigger();  // Clear incative nodes
  EXPECT_EQ(wnd.Cell(5).node, kNoNodeShown);
  QSignalSpy help(&wnd, &CNetMapWnd::helpRequested);
  // Separators count as entries: index 1 is a separator and index 2 is Help.
  wnd.menuBar()->actions()[1]->menu()->actions()[2]->trigger();
  ASSERT_EQ(help.count(), 1);
  EXPECT_EQ(help.at(0).at(0).toString(), QStringLiteral("::/html/idw_netmap.htm"));
}

TEST_F(NetMapWindow, AtItsOwnSizeEveryToolbarCommandShowsAsAPicture) {
  CNetMapWnd wnd;
  wnd.resize(kNetMapWidth, kNetMapHeight);
  wnd.show();
  // Geometry and visibility are reliable once the window is really on screen and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
  const QRect bar = wnd.ToolBar()->rect();
  for (QAction* a : wnd.ToolBar()->actions()) {
    if (a->isSeparator()) continue;
    auto* button = qobject_cast<QToolButton*>(wnd.ToolBar()->widgetForAction(a));
    ASSERT_NE(button, nullptr) << a->toolTip().toStdString();
    EXPECT_TRUE(button->isVisible()) << a->toolTip().toStdString();
    // A button that doesn't fit is moved by the toolbar into its extension menu, so each one has
    // to lie inside the bar at the window's normal size.
    EXPECT_TRUE(bar.contains(button->geometry())) << a->toolTip().toStdString();
    EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
    // A button showing a picture has no text to read out, so its accessible name comes from the
    // tooltip, which must be free of the menu's ampersand.
    EXPECT_EQ(button->accessibleName(), a->toolTip());
    EXPECT_FALSE(a->toolTip().contains(QLatin1Char('&')));
  }
}

TEST_F(NetMapWindow, MaximumShowsItsWholeValue) {
  int row = -1;
  // Takes the first row with the count format from the template instead of a fixed number, so the
  // test survives a change in the order of the rows.
  for (int r = 0; r < kNodeStatRows && row < 0; ++r)
    if (g_StatNodeTemplate[r].Format == kStatFormatCount) row = r;
  ASSERT_GE(row, 0);
  const uint64_t saved = g_StatNode[9][row].Value;
  // A value of 15 digits, long enough to need the full width of the field once the separators are
  // added.
  g_StatNode[9][row].Value = 123'456'789'012'345;
  g_ConnectState = RUN_IDLE;
  {
    CNetMapWnd wnd;
    wnd.setFixedSize(kNetMapWidth, kNetMapHeight);  // as the program opens it
    wnd.show();
    // One more than the row, because index 0 of the selection is the node states.
    wnd.OnVisualizedDataSelChange(row + 1);
    QLineEdit* edit = wnd.MaximumEdit();
    ASSERT_EQ(edit->text(), QStringLiteral("123,456,789,012,345"));
    // The field was hidden until the selection changed, so the layout needs a round of events
    // before its width can be measured.
    QApplication::processEvents();
    // The 8 pixels leave room for the frame and margins around the text.
    EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 8);
    // The field's position is relative to its parent, so it is mapped to the window before the two
    // are compared.
    const QRect inWindow(edit->mapTo(&wnd, QPoint(0, 0)), edit->size());
    EXPECT_TRUE(wnd.rect().contains(inWindow)) << inWindow.x() << "+" << inWindow.width();
    EXPECT_EQ(edit->cursorPosition(), 0);  // should it be cut, the start shows
  }
  g_StatNode[9][row].Value = saved;
}

TEST_F(NetMapWindow, TheAccessibleToggleOfAToolbarButtonRunsItsCommand) {
  CNetMapWnd wnd;
  QToolButton* mapping = qobject_cast<QToolButton*>(wnd.ToolBar()->widgetForAction(wnd.Action(kCmdMapping)));
  ASSERT_NE(mapping, nullptr);
  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(mapping);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->actionInterface(), nullptr);
  // Goes through the accessibility interface as a screen reader would, without mouse or keyboard.
  // The command must run, not just the button's checked look change.
  button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  // Waits for the parameter instead of reading it at once, so a reaction that comes through the
  // event loop is accepted too.
  ASSERT_TRUE(QTest::qWaitFor([] { return g_Parameters.NetMapDisplayMode == 2; }, 5000));
  EXPECT_TRUE(wnd.Action(kCmdMapping)->isChecked());
  EXPECT_FALSE(wnd.Action(kCmdDecimal)->isChecked());
}

TEST_F(NetMapWindow, TheKeyboardsCellHasAFrameOnEveryCellColour) {
  // Together with the empty grey cell 0 these give the four backgrounds the loop goes through.
  Publish(1, 3);      // green
  Publish(2, 2);      // blue
  Publish(3, 3, 1);   // red
  CNetMapWnd wnd;
  wnd.resize(kNetMapWidth, kNetMapHeight);
  wnd.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
  CNetMapGrid* grid = wnd.Grid();
  grid->setFocus();
  // The window system may grant the focus later than it is asked for, and the pictures are to be
  // taken with the focus on the grid.
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, 5000));
  for (int cell : {0, 1, 2, 3}) {
    SCOPED_TRACE(cell);
    grid->SetCurrent(cell);
    const QImage image = grid->grab().toImage();
    // QRect's right and bottom are the last pixels inside the rectangle, so the loops below
    // include them.
    const QRect r = grid->CellRect(cell);
    // The whole outer ring is black: a closed line, whatever the cell's colour.
    for (int x = r.left(); x <= r.right(); ++x)
      for (int y : {r.top(), r.bottom()}) ASSERT_EQ(QColor(image.pixel(x, y)), QColor(Qt::black)) << x << "," << y;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x : {r.left(), r.right()}) ASSERT_EQ(QColor(image.pixel(x, y)), QColor(Qt::black)) << x << "," << y;
    // The other cells keep their light frame.
    const QRect other = grid->CellRect(cell + 16);
    // The cell 16 further on is the one directly below, from 16 to 19 here, so it is never one of
    // the cells tested as current.
    EXPECT_EQ(QColor(image.pixel(other.topLeft())), QColor(240, 240, 240));
  }
}

TEST_F(NetMapWindow, MonitorToggleOpensAndClosesIt) {
  // Placements and the window's factory are global, so both are put back at the end of the test.
  const S_WINDOW_PLACEMENTS savedPlacements = g_WindowPlacements;
  RegisterNetMapWindow();
  {
    QWidget mainDialog;
    CMonitorRegistry registry(&mainDialog);
    QCheckBox box;
    // Bound before the box is checked, so that the change of the box reaches the registry and
    // opens the window.
    registry.Bind(MonitorKind::NetMap, &box);
    // The placement holds left, top, right and bottom, not a width and height, hence the 100 added
    // to both sizes.
    g_WindowPlacements.NetMap = {100, 100, 100 + kNetMapWidth, 100 + kNetMapHeight};
    box.setChecked(true);
    auto* wnd = qobject_cast<CNetMapWnd*>(registry.Window(MonitorKind::NetMap));
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->size(), QSize(520, 564));
    // Equal minimum and maximum mean that the user can't resize the window.
    EXPECT_EQ(wnd->minimumSize(), wnd->maximumSize());
    EXPECT_TRUE(wnd->windowTitle().startsWith(QStringLiteral("Net map")));
    box.setChecked(false);
    // A closed window is deleted later through a posted event. Sending these events now lets the
    // next line see that the registry has let go of it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(registry.Window(MonitorKind::NetMap), nullptr);
    box.setChecked(true);
    ASSERT_NE(registry.Window(MonitorKind::NetMap), nullptr);
    // The other direction: closing the window itself has to uncheck the box, or the box would
    // claim that a window is open.
    registry.Window(MonitorKind::NetMap)->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box.isChecked());
  }
  // Follows the inner block, so registry, box and window are gone before the factory is taken away
  // and the placements are restored.
  RegisterMonitorFactory(MonitorKind::NetMap, nullptr);
  g_WindowPlacements = savedPlacements;
}

}  // namespace
}  // namespace vx::ui
