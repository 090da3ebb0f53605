// The statistics windows follow the parameter block: a loaded parameter
// file shows at once in the levels, the rows, their order and the tooltips
// of the global window and of every node window; a level command stores the
// levels as it shows them, and a node window that goes while a file is
// being loaded leaves the file's levels as they are.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>

#include "core/run_state.h"
#include "common/window_placements.h"
#include "monitors/statistics/stat_texts.h"
#include "monitors/statistics/statistics_wnd.h"
#include "settings/settings_changes.h"
#include "ui/settings/loaded_settings.h"
#include "ui/monitors/statistics/statistics_settings_shown.h"

namespace vx::ui {
namespace {

using namespace stat_ids;

class StatisticsSettingsFollow : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_Parameters;
    placements_ = g_WindowPlacements;
    g_ConnectState = RUN_IDLE;
    ParamsWriteLock lock;
    SetDefaultParameters(g_Parameters);
  }
  void TearDown() override {
    CloseAllNodeStatisticsWnds();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ParamsWriteLock lock;
    g_Parameters = saved_;
    g_WindowPlacements = placements_;
  }
  S_PARAMETERS saved_;
  S_WINDOW_PLACEMENTS placements_;
};

TEST_F(StatisticsSettingsFollow, ALoadedParameterFileShowsInTheGlobalAndTheNodeWindows) {
  CStatisticsWnd global(-1);
  CStatisticsWnd* node7 = OpenNodeStatisticsWnd(7);
  ASSERT_NE(node7, nullptr);
  test::LoadedSettings settings;
  S_PARAMETERS file = ui::SettingsSnapshot();
  file.GlobalStatLevels = 0xA;
  file.NodeStatLevels[7] = 0x6;
  file.StatSortKey = 2;  // names descending
  file.ToolTipsOn = 0;
  settings.Load(file);
  test::ExpectStatisticsWindowShows(file, global);
  test::ExpectStatisticsWindowShows(file, *node7);

  file.GlobalStatLevels = 0x1;
  file.StatSortKey = 1;
  file.ToolTipsOn = 1;
  settings.Load(file);
  test::ExpectStatisticsWindowShows(file, global);
  test::ExpectStatisticsWindowShows(file, *node7);
}

TEST_F(StatisticsSettingsFollow, ALevelCommandStoresTheLevelsAndEveryListFollowsASortKey) {
  CStatisticsWnd global(-1);
  CStatisticsWnd* node3 = OpenNodeStatisticsWnd(3);
  ASSERT_NE(node3, nullptr);
  QSignalSpy changes(&CSettingsChanges::Instance(), &CSettingsChanges::changed);
  node3->Action(kCmdLevel1)->trigger();
  EXPECT_EQ(g_Parameters.NodeStatLevels[3], 0x3);
  EXPECT_EQ(g_Parameters.GlobalStatLevels, 0x1);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).value<SettingsGroup>(), SettingsGroup::Statistics);
  node3->View()->OnColumnClick(0);  // key 1 -> 2: names descending, in both lists
  EXPECT_EQ(g_Parameters.StatSortKey, 2u);
  test::ExpectStatisticsWindowShows(g_Parameters, global);
  test::ExpectStatisticsWindowShows(g_Parameters, *node3);
}

TEST_F(StatisticsSettingsFollow, ANodeWindowClosedWhileAFileIsLoadedLeavesTheFilesLevels) {
  // The main dialog hears of a load first and may close the node windows
  // (another mode) before they have shown the file.
  QObject closer;
  QObject::connect(&CSettingsChanges::Instance(), &CSettingsChanges::changed, &closer, [](SettingsGroup group) {
    if (group == SettingsGroup::All) CloseAllNodeStatisticsWnds();
  });
  QPointer<CStatisticsWnd> node5 = OpenNodeStatisticsWnd(5);
  ASSERT_TRUE(node5);
  node5->Action(kCmdLevel2)->trigger();
  test::LoadedSettings settings;
  S_PARAMETERS file = ui::SettingsSnapshot();
  file.NodeStatLevels[5] = 0x9;
  settings.Load(file);
  EXPECT_FALSE(node5);
  EXPECT_EQ(g_Parameters.NodeStatLevels[5], 0x9);
}

}  // namespace
}  // namespace vx::ui
