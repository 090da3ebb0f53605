// What the settings windows that stay open while the block can change show
// of it: the settings dialog (a file loaded with its "Load...") and the
// hardware trigger window (modeless). A test can load one file with every
// window open and call each window's check.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <cstring>

#include "core/parameters.h"
#include "settings/hw_trigger_settings.h"
#include "settings/settings_dialog.h"

namespace vx::test {

inline void ExpectSettingsDialogShows(const S_PARAMETERS& p, const ui::CDialogEinstellungen& dialog) {
  EXPECT_EQ(dialog.ToolTipsBox()->isChecked(), p.ToolTipsOn != 0);
  EXPECT_EQ(dialog.AlwaysOnTopBox()->isChecked(), p.AlwaysOnTop != 0);
  EXPECT_EQ(dialog.ContextHelpBox()->isChecked(), p.ContextHelpButton != 0);
  // In simulation the lists show the replay file's values, not the block's.
  if (p.OperatingMode != MODE_ONLINE) return;
  EXPECT_EQ(dialog.BitRateList()->currentIndex(), static_cast<int>(p.BitRateIndex));
  EXPECT_EQ(dialog.NetworkTypeList()->currentIndex(), static_cast<int>(p.NetworkType));
  EXPECT_EQ(dialog.ExtTimeoutList()->currentIndex(), p.NetworkType == 1 ? 0 : static_cast<int>(p.ExtTimeoutIndex));
}

inline void ExpectHwTriggerWindowShows(const S_PARAMETERS& p, const ui::CHWTriggerSettings& window) {
  const S_HW_TRIGGER& t = p.HwTrigger;
  EXPECT_EQ(std::memcmp(&window.Table(), &t, sizeof t), 0);
  EXPECT_EQ(window.ActiveBox()->isChecked(), t.HwTriggerActive != 0);
  EXPECT_EQ(window.EventList()->isEnabled(), t.HwTriggerActive != 0);
  for (int e = 0; e < kHwEventCount; ++e)
    EXPECT_EQ(window.EventList()->item(e)->text().startsWith("* "), t.HwEventEnable[e] != 0) << "event " << e;
  EXPECT_EQ(window.EnableBox()->isChecked(), t.HwEventEnable[window.SelectedEvent()] != 0);
}

}  // namespace vx::test
