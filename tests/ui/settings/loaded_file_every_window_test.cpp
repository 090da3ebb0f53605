// A parameter file loaded in the settings while every window is open: the
// main dialog, the five monitor windows and a node's statistics window each
// show the loaded values at once, without being closed and opened again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <random>
#include <string>

#include "files/log_entry.h"
#include "files/parameter_file.h"
#include "main/monitor_registry.h"
#include "monitors/fingerprint/fingerprint_wnd.h"
#include "monitors/log/log_list_wnd.h"
#include "monitors/log/log_monitor_registration.h"
#include "monitors/net_map/net_map_wnd.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "monitors/protocol_monitor/ape_monitor_registration.h"
#include "monitors/statistics/statistics_wnd.h"
#include "settings/settings_changes.h"
#include "settings/settings_dialog.h"
#include "ui/main/dialog_fixture.h"
#include "ui/monitors/fingerprint/fingerprint_settings_shown.h"
#include "ui/monitors/log/log_settings_shown.h"
#include "ui/monitors/net_map/net_map_settings_shown.h"
#include "ui/monitors/protocol_monitor/ape_list_wnd_settings_shown.h"
#include "ui/monitors/statistics/statistics_settings_shown.h"

namespace vx::test {
namespace {

using namespace vx::ui;  // the windows

constexpr MonitorKind kKinds[] = {MonitorKind::NetMap, MonitorKind::ProtocolMonitor, MonitorKind::GlobalStatistics,
                                  MonitorKind::Log, MonitorKind::FingerPrint};

class LoadedFileEveryWindow : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    RegisterProtocolMonitor();
    RegisterNetMapWindow();
    RegisterLogWindow();
    RegisterStatisticsWindows();
    RegisterFingerPrintWindow();
  }
  void TearDown() override {
    ui::SetFileChooser({});
    DialogFixture::TearDown();
    for (MonitorKind kind : kKinds) RegisterMonitorFactory(kind, nullptr);
  }

  template <class Window>
  Window& Opened(MonitorKind kind) {
    EXPECT_TRUE(dialog_->Monitors().Open(kind));
    auto* window = qobject_cast<Window*>(dialog_->Monitors().Window(kind));
    EXPECT_NE(window, nullptr);
    return *window;
  }

  // Every setting a window shows differs from the block the windows were
  // opened with.
  S_PARAMETERS OtherBlock() const {
    S_PARAMETERS p = g_Parameters;
    // The main dialog.
    p.RecordToFile = p.RecordToFile ? 0 : 1;
    p.RecordAutoName = p.RecordAutoName ? 0 : 1;
    p.RealtimeReplay = p.RealtimeReplay ? 0 : 1;
    p.UseGlobalNodeMap = p.UseGlobalNodeMap ? 0 : 1;
    SetParamText(p.RecordFileName, "mine.qar");
    p.ToolTipsOn = p.ToolTipsOn ? 0 : 1;
    // The protocol monitor.
    p.NodeIdDisplayMode = 1;
    p.ApeRecordFilter = APE_TYPE_PAC | APE_TYPE_ACK | APE_TYPE_NAK;
    p.ApeViewFilter = APE_TYPE_PAC | APE_TYPE_NAK;
    p.ApeRecordMode = p.ApeRecordMode ? 0 : 1;
    p.ApeAutoScroll = p.ApeAutoScroll ? 0 : 1;
    p.ApeShowTimestamp = p.ApeShowTimestamp ? 0 : 1;
    p.ApeShowTimeDiff = p.ApeShowTimeDiff ? 0 : 1;
    p.ApeTimestampWithDate = p.ApeTimestampWithDate ? 0 : 1;
    p.ApeMaxViewElements = 100;
    p.ApeUpdateInterval = 30;
    p.ApeTimedUpdate = p.ApeTimedUpdate ? 0 : 1;
    p.PacFilterActive = p.PacFilterActive ? 0 : 1;
    p.FbeFilterActive = p.FbeFilterActive ? 0 : 1;
    // The log.
    p.LogIdDisplayMode = kLogIdHex;
    p.LogViewFilter = 0xFFFFFFFF & ~LOG_RECON;
    p.LogAutoScroll = p.LogAutoScroll ? 0 : 1;
    SetParamText(p.LogFileName, dir_.File("plant.qal"));
    // The statistics.
    p.GlobalStatLevels = 0xA;
    p.NodeStatLevels[7] = 0x6;
    p.StatSortKey = 2;
    // The net map.
    p.NetMapDisplayMode = 1;
    p.NetMapDataSel = p.NetMapDataSel == 3 ? 4 : 3;
    // The fingerprint window.
    p.FpIdDisplayMode = 1;
    return p;
  }
};

TEST_F(LoadedFileEveryWindow, EachWindowShowsTheLoadedValues) {
  ui::CQarnDlg& dlg = Start();
  auto& monitor = Opened<CAPEListWnd>(MonitorKind::ProtocolMonitor);
  auto& log = Opened<CLogListWnd>(MonitorKind::Log);
  auto& statistics = Opened<ui::CStatisticsWnd>(MonitorKind::GlobalStatistics);
  auto& netMap = Opened<ui::CNetMapWnd>(MonitorKind::NetMap);
  auto& fingerPrint = Opened<CFingerPrintWnd>(MonitorKind::FingerPrint);
  ui::CStatisticsWnd* node7 = ui::OpenNodeStatisticsWnd(7);
  ASSERT_NE(node7, nullptr);

  const S_PARAMETERS file = OtherBlock();
  const std::string path = dir_.File("every-window.qai");
  ASSERT_TRUE(CParameterFile().Write(path, file));
  ui::SetFileChooser([&path](QWidget*, const ui::FileChoice&) { return QString::fromStdString(path); });
  {
    // "Load..." in the settings, then OK, as a user loads a file.
    ui::CDialogEinstellungen settings(g_Parameters.ToolTipsOn != 0, g_Parameters.AlwaysOnTop != 0,
                                      g_Parameters.ContextHelpButton != 0, &dlg);
    settings.OnLoad();
    ui::StoreSettingsDialog(settings);
  }
  // What was loaded, in the mode this machine allows (no adapter here).
  S_PARAMETERS loaded;
  {
    std::lock_guard lock(ParamsMutex());
    loaded = g_Parameters;
  }
  EXPECT_EQ(std::memcmp(&loaded.ApeRecordFilter, &file.ApeRecordFilter,
                        offsetof(S_PARAMETERS, OperatingMode) - offsetof(S_PARAMETERS, ApeRecordFilter)),
            0);

  // Let the windows' update machines read their lists in the new form.
  ASSERT_TRUE(WaitUntil([&] { return log.Model()->rowCount() == log.Model()->TotalRows(); }));
  QApplication::processEvents();

  {
    SCOPED_TRACE("main dialog");
    EXPECT_EQ(dlg.ControlAs<QCheckBox>(ui::IDC_RECORD)->isChecked(), file.RecordToFile != 0);
    EXPECT_EQ(dlg.ControlAs<QCheckBox>(ui::IDC_RECORD_AUTONAME)->isChecked(), file.RecordAutoName != 0);
    EXPECT_EQ(dlg.ControlAs<QCheckBox>(ui::IDC_REALTIME)->isChecked(), file.RealtimeReplay != 0);
    EXPECT_EQ(dlg.ControlAs<QCheckBox>(ui::IDC_USE_GLOBAL_NODEMAP)->isChecked(), file.UseGlobalNodeMap != 0);
    EXPECT_EQ(dlg.ControlAs<QLineEdit>(ui::IDC_RECORD_FILE)->text(), "mine.qar");
    EXPECT_TRUE(dlg.ControlAs<QRadioButton>(ui::IDC_SIMUL)->isChecked());
  }
  ExpectProtocolMonitorShows(loaded, monitor);
  {
    SCOPED_TRACE("log");
    ExpectLogWindowShows(loaded, log);
  }
  {
    SCOPED_TRACE("statistics");
    ExpectStatisticsWindowShows(loaded, statistics);
  }
  {
    SCOPED_TRACE("node 7 statistics");
    ExpectStatisticsWindowShows(loaded, *node7);
  }
  {
    SCOPED_TRACE("net map");
    ExpectNetMapShows(loaded, netMap);
  }
  {
    SCOPED_TRACE("fingerprint");
    ExpectFingerPrintWindowShows(loaded, fingerPrint);
  }
}

// A file of arbitrary values (as a damaged or foreign file may carry, with a
// right checksum) loaded with every window open: each window takes it in
// without failing and still follows the next, sound file.
TEST_F(LoadedFileEveryWindow, AFileOfArbitraryValuesIsTakenInByEveryWindow) {
  ui::CQarnDlg& dlg = Start();
  for (MonitorKind kind : kKinds) ASSERT_TRUE(dialog_->Monitors().Open(kind));
  ASSERT_NE(ui::OpenNodeStatisticsWnd(7), nullptr);
  const S_PARAMETERS sound = OtherBlock();

  std::mt19937 random(20261218);
  for (int round = 0; round < 4; ++round) {
    S_PARAMETERS odd;
    auto* bytes = reinterpret_cast<unsigned char*>(&odd);
    for (std::size_t i = 0; i < sizeof odd; ++i) bytes[i] = static_cast<unsigned char>(random());
    const std::string path = dir_.File("odd" + std::to_string(round) + ".qai");
    ASSERT_TRUE(CParameterFile().Write(path, odd));
    ASSERT_TRUE(ui::LoadParameterFile(path));
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }
  const std::string path = dir_.File("sound.qai");
  ASSERT_TRUE(CParameterFile().Write(path, sound));
  ASSERT_TRUE(ui::LoadParameterFile(path));
  QApplication::processEvents();
  auto* log = qobject_cast<CLogListWnd*>(dialog_->Monitors().Window(MonitorKind::Log));
  auto* netMap = qobject_cast<CNetMapWnd*>(dialog_->Monitors().Window(MonitorKind::NetMap));
  ASSERT_NE(log, nullptr);
  ASSERT_NE(netMap, nullptr);
  const S_PARAMETERS loaded = ui::SettingsSnapshot();
  ExpectLogWindowShows(loaded, *log);
  ExpectNetMapShows(loaded, *netMap);
  EXPECT_EQ(dlg.ControlAs<QLineEdit>(ui::IDC_RECORD_FILE)->text(), "mine.qar");
}

}  // namespace
}  // namespace vx::test
