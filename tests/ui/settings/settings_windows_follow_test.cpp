// The settings windows that stay open while the block can change show a
// loaded parameter file at once; the hardware trigger window keeps what the
// user is editing when only another recording setting changed.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "settings/hw_trigger_settings.h"
#include "settings/settings_changes.h"
#include "settings/settings_dialog.h"
#include "ui/settings/loaded_settings.h"
#include "ui/settings/settings_test_support.h"
#include "ui/settings/settings_windows_shown.h"

namespace vx::test {
namespace {

class SettingsWindowsFollow : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
  }
  // Writes the block as a parameter file and loads it as the user's choice.
  void Load(const S_PARAMETERS& block) { settings_.Load(block); }
  static S_PARAMETERS Defaults() {
    S_PARAMETERS p;
    SetDefaultParameters(p);
    p.OperatingMode = MODE_ONLINE;
    return p;
  }

  LoadedSettings settings_;
};

TEST_F(SettingsWindowsFollow, TheSettingsDialogShowsALoadedFile) {
  ui::CDialogEinstellungen dialog(g_Parameters.ToolTipsOn != 0, g_Parameters.AlwaysOnTop != 0,
                                  g_Parameters.ContextHelpButton != 0);
  S_PARAMETERS file = Defaults();
  file.ToolTipsOn = file.ToolTipsOn ? 0 : 1;
  file.AlwaysOnTop = 1;
  file.ContextHelpButton = 1;
  file.BitRateIndex = 7;
  file.NetworkType = 0;
  file.ExtTimeoutIndex = 2;
  Load(file);
  ExpectSettingsDialogShows(file, dialog);
  // OK stores what was loaded.
  ui::StoreSettingsDialog(dialog);
  EXPECT_EQ(std::memcmp(&g_Parameters, &file, sizeof file), 0);
}

TEST_F(SettingsWindowsFollow, TheHardwareTriggerWindowShowsALoadedTableAndKeepsEditsOtherwise) {
  ui::CHWTriggerSettings window;
  window.show();
  window.ActiveBox()->click();  // the user's edit, not applied
  ui::CommitSettings(ui::SettingsGroup::Recording, [](S_PARAMETERS& p) { p.TriggerSettings.TriggerActive = 1; });
  EXPECT_TRUE(window.ActiveBox()->isChecked());
  EXPECT_EQ(window.Table().HwTriggerActive, 1u);

  S_PARAMETERS file = Defaults();
  file.HwTrigger.HwTriggerActive = 1;
  file.HwTrigger.HwEventEnable[0] = 1;
  file.HwTrigger.HwEventEnable[6] = 1;
  file.HwTrigger.HwIdMask[0] = 0x41;
  file.HwTrigger.HwIdMask[17] = 0x01;
  Load(file);
  ExpectHwTriggerWindowShows(file, window);
  file.HwTrigger.HwTriggerActive = 0;
  Load(file);
  ExpectHwTriggerWindowShows(file, window);
}

}  // namespace
}  // namespace vx::test
