// The log window follows the parameter block: a loaded parameter file shows
// at once in the buttons, the file name and the tooltips, and the list is
// read again only where the node-ID display or the view filter really
// changed. Its dialogs write nothing when they are cancelled.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <cstring>

#include "files/node_map.h"
#include "monitors/log/log_list_model.h"
#include "monitors/log/log_list_wnd.h"
#include "monitors/log/log_string_ids.h"
#include "settings/log_properties.h"
#include "settings/log_view_filter_properties.h"
#include "settings/settings_changes.h"
#include "ui/settings/loaded_settings.h"
#include "ui/monitors/log/log_settings_shown.h"
#include "ui/monitors/log/log_test_support.h"
#include "ui/settings/settings_test_support.h"

namespace vx::ui {
namespace {

using ui::CSettingsChanges;

class LogSettingsFollow : public test::LogFixture {
 protected:
  // A log of 30 entries: node in, reconfiguration, CRC error in turn; the
  // window with its machine driven by the test.
  CLogListWnd& Open() {
    OpenLog();
    for (int i = 0; i < 30; ++i) {
      const uint32_t types[] = {LOG_NODE_IN, LOG_RECON, LOG_CRC_ERROR};
      S_LOG_ENTRY e{1'000'000u + static_cast<uint64_t>(i), types[i % 3]};
      e.Param2 = LogNode(static_cast<uint8_t>(i + 1));
      EXPECT_TRUE(WriteLogEntry(e, LogFilter{true, 0xF}));
    }
    wnd_ = std::make_unique<CLogListWnd>();
    wnd_->Machine().Stop();
    wnd_->Machine().SetClock([] { return int64_t{0}; });
    Pump();
    EXPECT_EQ(wnd_->Model()->rowCount(), 30);
    return *wnd_;
  }
  void Pump() {
    for (int i = 0; i < 3; ++i) wnd_->Machine().Tick();
  }
  void TearDown() override {
    ui::SetFileChooser({});
    wnd_.reset();
    test::LogFixture::TearDown();
  }
  std::unique_ptr<CLogListWnd> wnd_;
};

TEST_F(LogSettingsFollow, ALoadedParameterFileShowsInEveryControlAndTheList) {
  CLogListWnd& wnd = Open();
  test::LoadedSettings settings;
  S_PARAMETERS file = ui::SettingsSnapshot();
  file.LogIdDisplayMode = kLogIdHex;
  file.LogViewFilter = 0xFFFFFFFF & ~LOG_RECON;
  file.LogAutoScroll = 1;
  file.ToolTipsOn = 0;
  SetParamText(file.LogFileName, "/var/log/elsewhere.qal");
  settings.Load(file);

  test::ExpectLogWindowShows(file, wnd);
  EXPECT_EQ(wnd.Model()->rowCount(), 0);  // cleared at once, read again in the new form
  Pump();
  ASSERT_EQ(wnd.Model()->rowCount(), 20);
  test::ExpectLogWindowShows(file, wnd);
  EXPECT_EQ(wnd.Model()->CellText(0, LogColumn::Sender), "0x01");
}

TEST_F(LogSettingsFollow, AFileWithTheValuesShownLeavesTheListAsItIs) {
  CLogListWnd& wnd = Open();
  test::LoadedSettings settings;
  S_PARAMETERS file = ui::SettingsSnapshot();
  file.ToolTipsOn = 0;  // something else changes
  const uint64_t read = wnd.Machine().EntriesRead();
  settings.Load(file);
  test::ExpectLogWindowShows(file, wnd);
  EXPECT_EQ(wnd.Model()->rowCount(), 30);  // not read again
  Pump();
  EXPECT_EQ(wnd.Machine().EntriesRead(), read);
}

TEST_F(LogSettingsFollow, ANodeIdButtonShowsItsModeThroughTheChangeItAnnounces) {
  CLogListWnd& wnd = Open();
  QSignalSpy changes(&CSettingsChanges::Instance(), &CSettingsChanges::changed);
  wnd.Action(log_ids::kCmdNodeIdHex)->trigger();
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).value<ui::SettingsGroup>(), ui::SettingsGroup::Log);
  test::ExpectLogWindowShows(g_Parameters, wnd);
  wnd.Action(log_ids::kCmdNodeIdHex)->trigger();  // the checked button again: stays checked
  EXPECT_TRUE(wnd.Action(log_ids::kCmdNodeIdHex)->isChecked());
  Pump();
  EXPECT_EQ(wnd.Model()->CellText(0, LogColumn::Sender), "0x01");
}

TEST_F(LogSettingsFollow, InTheDescriptionModeANewNodeMapIsReadAgainAndTheSameOneIsNot) {
  const NodeMapTable aliases = g_NodeAlias.Get();
  g_Parameters.LogIdDisplayMode = kLogIdDescription;
  CLogListWnd& wnd = Open();
  auto announce = [] { ui::CommitSettings(ui::SettingsGroup::NodeMap, [](S_PARAMETERS&) {}); };
  announce();  // the node map as it was
  EXPECT_EQ(wnd.Model()->rowCount(), 30);
  NodeMapTable other = aliases;
  SetNodeDescription(other[1], "PUMP");
  g_NodeAlias.Set(other);
  announce();
  EXPECT_EQ(wnd.Model()->rowCount(), 0);
  Pump();
  EXPECT_EQ(wnd.Model()->CellText(0, LogColumn::Sender), "PUMP");
  g_NodeAlias.Set(aliases);
}

TEST_F(LogSettingsFollow, CancelledDialogsKeepOnlyTheChosenFileAndTheWindowShowsIt) {
  CLogListWnd& wnd = Open();
  S_PARAMETERS expected = g_Parameters;
  SetParamText(expected.LogFileName, "/tmp/chosen.qal");
  QSignalSpy changes(&CSettingsChanges::Instance(), &CSettingsChanges::changed);

  // "File..." takes its file at once; Cancel drops the rest.
  ui::SetFileChooser([](QWidget*, const ui::FileChoice&) { return QStringLiteral("/tmp/chosen.qal"); });
  test::OnNextModal<ui::CLogProperties>(
      [](ui::CLogProperties* dlg) {
        dlg->FileButton()->click();
        dlg->ClassBox(2)->setChecked(false);
        dlg->ActiveBox()->setChecked(false);
      },
      false);
  wnd.OnSettings();

  test::OnNextModal<ui::CLogViewFilterProperties>(
      [](ui::CLogViewFilterProperties* dlg) { dlg->MoveClass(LOGCLASS_ERROR, false); }, false);
  wnd.OnViewFilter();

  EXPECT_EQ(std::memcmp(&g_Parameters, &expected, sizeof expected), 0);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(wnd.FileNameEdit()->text(), "/tmp/chosen.qal");
  EXPECT_EQ(wnd.Model()->rowCount(), 30);
  EXPECT_TRUE(g_Log.IsOpen());
}

TEST_F(LogSettingsFollow, TheViewFilterOkReadsTheListAgainEvenWithTheSameFilter) {
  CLogListWnd& wnd = Open();
  ASSERT_EQ(wnd.Model()->rowCount(), 30);
  test::OnNextModal<ui::CLogViewFilterProperties>([](ui::CLogViewFilterProperties*) {}, true);
  wnd.OnViewFilter();
  EXPECT_EQ(wnd.Model()->rowCount(), 0);  // emptied for the refill
  Pump();
  EXPECT_EQ(wnd.Model()->rowCount(), 30);
}

}  // namespace
}  // namespace vx::ui
