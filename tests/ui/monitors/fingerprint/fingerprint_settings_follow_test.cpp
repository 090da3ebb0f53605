// The fingerprint window follows the parameter block: a loaded parameter
// file shows at once in the node-ID buttons, the list (redrawn only when
// the display really changed) and the tooltips.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "settings/settings_changes.h"
#include "ui/settings/loaded_settings.h"
#include "ui/monitors/fingerprint/fingerprint_settings_shown.h"
#include "ui/monitors/fingerprint/fingerprint_test_support.h"

namespace vx::ui {
namespace {

class FingerPrintSettingsFollow : public test::FingerPrintTest {
 protected:
  // The window with a loaded fingerprint of three rows.
  void LoadRing(CFingerPrintWnd& w) {
    const std::string path = dir_.File("ring.csv");
    test::WriteFingerPrintFile(path, {{3, 5, 3000, 3050, 3100}, {5, 9, 4000, 4000, 4000}, {9, 3, 2000, 2050, 2100}});
    choices_.push_back(QString::fromStdString(path));
    w.Action(fp_ids::kCmdLoad)->trigger();
    ASSERT_EQ(w.View()->Model()->rowCount(), 3);
  }
};

TEST_F(FingerPrintSettingsFollow, ALoadedParameterFileShowsInTheButtonsTheListAndTheTooltips) {
  CFingerPrintWnd w(&host_);
  LoadRing(w);
  QSignalSpy redraws(w.View()->Model(), &QAbstractItemModel::dataChanged);
  test::LoadedSettings settings;
  S_PARAMETERS file = ui::SettingsSnapshot();
  for (uint32_t mode : {1u, 2u, 0u}) {
    file.FpIdDisplayMode = mode;
    file.ToolTipsOn = mode == 1 ? 0 : 1;
    settings.Load(file);
    test::ExpectFingerPrintWindowShows(file, w);
  }
  EXPECT_EQ(redraws.count(), 3);
  file.ToolTipsOn = 0;  // the display stays: the list is not redrawn
  settings.Load(file);
  test::ExpectFingerPrintWindowShows(file, w);
  EXPECT_EQ(redraws.count(), 3);
}

TEST_F(FingerPrintSettingsFollow, ANodeIdButtonStoresAndShowsThroughTheChangeItAnnounces) {
  CFingerPrintWnd w(&host_);
  LoadRing(w);
  QSignalSpy changes(&ui::CSettingsChanges::Instance(), &ui::CSettingsChanges::changed);
  w.Action(fp_ids::kCmdNodeIdHex)->trigger();
  EXPECT_EQ(g_Parameters.FpIdDisplayMode, 1u);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).value<ui::SettingsGroup>(), ui::SettingsGroup::Fingerprint);
  test::ExpectFingerPrintWindowShows(g_Parameters, w);
  w.Action(fp_ids::kCmdNodeIdHex)->trigger();  // the checked button again: stays checked
  test::ExpectFingerPrintWindowShows(g_Parameters, w);
}

}  // namespace
}  // namespace vx::ui
