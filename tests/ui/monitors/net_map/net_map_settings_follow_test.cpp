// The net map follows the parameter block: a loaded parameter file shows at
// once in the display mode, the visualized data and the tooltips, and the
// window's own commands show their change the same way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>

#include "core/run_state.h"
#include "monitors/net_map/net_map_texts.h"
#include "monitors/net_map/net_map_wnd.h"
#include "network/node_state.h"
#include "settings/settings_changes.h"
#include "ui/settings/loaded_settings.h"
#include "ui/monitors/net_map/net_map_settings_shown.h"

namespace vx::ui {
namespace {

class NetMapSettingsFollow : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_Parameters;
    states_ = NodeStatesSnapshot();
    g_ConnectState = RUN_IDLE;
    NodeTable table{};
    for (int node : {1, 0x2A, 200}) table[static_cast<std::size_t>(node)].State = 1;
    PublishNodeStates(table);
    ParamsWriteLock lock;
    SetDefaultParameters(g_Parameters);
  }
  void TearDown() override {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PublishNodeStates(states_);
    ParamsWriteLock lock;
    g_Parameters = saved_;
  }
  S_PARAMETERS saved_;
  NodeTable states_{};
};

TEST_F(NetMapSettingsFollow, ALoadedParameterFileShowsInTheModeTheDataAndTheTooltips) {
  CNetMapWnd wnd;
  test::LoadedSettings settings;
  S_PARAMETERS file = ui::SettingsSnapshot();
  struct Case {
    uint32_t mode;
    uint16_t dataSel;
    uint32_t toolTips;
  };
  const Case cases[] = {{1, 3, 0}, {2, 0, 1}, {0, 47, 0}, {7, 99, 1}};  // the last: out of range, as 0 and 0
  for (const Case& c : cases) {
    file.NetMapDisplayMode = c.mode;
    file.NetMapDataSel = c.dataSel;
    file.ToolTipsOn = c.toolTips;
    settings.Load(file);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " data " << c.dataSel);
    test::ExpectNetMapShows(file, wnd);
  }
}

TEST_F(NetMapSettingsFollow, TheWindowsCommandsStoreAndShowThroughTheChangeTheyAnnounce) {
  CNetMapWnd wnd;
  QSignalSpy changes(&CSettingsChanges::Instance(), &CSettingsChanges::changed);
  wnd.Action(kCmdHexadecimal)->trigger();
  EXPECT_EQ(g_Parameters.NetMapDisplayMode, 1u);
  wnd.DataSelection()->setCurrentIndex(5);
  emit wnd.DataSelection()->activated(5);
  EXPECT_EQ(g_Parameters.NetMapDataSel, 5u);
  ASSERT_EQ(changes.count(), 2);
  EXPECT_EQ(changes.at(1).at(0).value<SettingsGroup>(), SettingsGroup::NetMap);
  test::ExpectNetMapShows(g_Parameters, wnd);
  wnd.Action(kCmdHexadecimal)->trigger();  // the checked button again: stays checked
  test::ExpectNetMapShows(g_Parameters, wnd);
}

}  // namespace
}  // namespace vx::ui
