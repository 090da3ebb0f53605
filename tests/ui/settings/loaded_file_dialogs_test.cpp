// Every settings dialog opened after a parameter file was loaded shows the
// loaded values: each takes them from the block when it opens.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>

#include "settings/alarm_settings.h"
#include "settings/extended_settings.h"
#include "settings/id_selection.h"
#include "settings/node_map_settings.h"
#include "settings/settings_changes.h"
#include "settings/settings_dialog.h"
#include "settings/settings_ids.h"
#include "settings/sound_settings.h"
#include "settings/trigger_settings.h"
#include "ui/settings/loaded_settings.h"
#include "ui/settings/settings_test_support.h"

namespace vx::test {
namespace {

// Loads one parameter file and opens the dialogs on it in turn. They are never shown or run; what
// their constructors took from the block is checked directly.
class LoadedFileDialogs : public SettingsTest {
 protected:
  // Online, with every value these dialogs show away from its default.
  static S_PARAMETERS File() {
    // The defaults fill the whole block first, so the fields not set below hold proper values when
    // it is written to the file.
    S_PARAMETERS p;
    SetDefaultParameters(p);
    p.OperatingMode = MODE_ONLINE;
    p.TriggerSettings.TriggerActive = 1;
    p.TriggerSettings.MultiTrigger = 1;
    p.TriggerSettings.PostTrigger = 50;
    p.AlarmSettings.AlarmActive = 1;
    p.AlarmSettings.AlarmResetMode = 1;
    p.AlarmSettings.AlarmResetSeconds = 42;
    p.AlarmSettings.AlarmEvents[2] = 1;
    // These switches are flipped instead of set to 1, so they differ from the default whichever
    // way it stands, and a dialog showing defaults fails.
    p.IttAlwaysOn = p.IttAlwaysOn ? 0 : 1;
    p.IttFirstNodeAlwaysOn = p.IttFirstNodeAlwaysOn ? 0 : 1;
    p.PacDataOn = p.PacDataOn ? 0 : 1;
    p.FbeTimeoutIsError = p.FbeTimeoutIsError ? 0 : 1;
    p.NodeMapHex = 1;
    p.IdHexDisplay = 1;
    SetParamText(p.NodeMapFileName, "plant.qan");
    p.UseSounds = 1;
    SetParamText(p.SoundTable.Files[3], "/sounds/bell.wav");
    return p;
  }

  // Returns the block as it was written, not g_Parameters read back, so the dialogs are compared
  // with the file's own content.
  S_PARAMETERS Load() {
    const S_PARAMETERS file = File();
    settings_.Load(file);
    return file;
  }

  // As a member it saves the global block before SetUp runs and gives it back after TearDown,
  // whatever the test has loaded.
  LoadedSettings settings_;
};

// Each dialog lives in its own braces and is gone before the next one opens. Where a dialog
// exposes its copy of a settings structure, memcmp covers all of it, and the control checks then
// show that the values also reached the screen elements.
TEST_F(LoadedFileDialogs, EachDialogShowsTheLoadedValues) {
  const S_PARAMETERS file = Load();
  {
    ui::CTriggerSettings trigger(0);
    EXPECT_EQ(std::memcmp(&trigger.Settings(), &file.TriggerSettings, sizeof file.TriggerSettings), 0);
    EXPECT_TRUE(trigger.TriggerActiveBox()->isChecked());
    EXPECT_TRUE(trigger.MultiTriggerBox()->isChecked());
  }
  {
    ui::CAlarmSettings alarm;
    EXPECT_EQ(std::memcmp(&alarm.Alarm(), &file.AlarmSettings, sizeof file.AlarmSettings), 0);
    EXPECT_TRUE(alarm.ActiveBox()->isChecked());
    // AlarmResetMode 1 is the automatic reset, the mode in which the 42 seconds were stored.
    EXPECT_TRUE(alarm.AutomaticButton()->isChecked());
    EXPECT_EQ(alarm.SecondsEdit()->text(), "42");
  }
  {
    ui::CEinstellungenErweitert extended(static_cast<int>(file.NetworkType));
    // Compared with the file's value and not with a fixed true or false, since File() flips these
    // four from their defaults.
    EXPECT_EQ(extended.IttAlwaysOnBox()->isChecked(), file.IttAlwaysOn != 0);
    EXPECT_EQ(extended.IttFirstNodeBox()->isChecked(), file.IttFirstNodeAlwaysOn != 0);
    EXPECT_EQ(extended.PacDataBox()->isChecked(), file.PacDataOn != 0);
    EXPECT_EQ(extended.FbeTimeoutBox()->isChecked(), file.FbeTimeoutIsError != 0);
  }
  {
    ui::CNodeMapSettings nodeMap;
    EXPECT_EQ(nodeMap.HexButton()->text(), "Decimal");  // it names the display it switches to
    EXPECT_EQ(nodeMap.FileLabel()->text(), "plant.qan");
  }
  {
    ui::CIDSelection ids(ui::ids::kNodeIdSelection, nullptr, true);
    // IdHexDisplay is 1 in the file, so the grid opens in hex and its button offers the way back.
    EXPECT_EQ(ids.HexButton()->text(), "Decimal");
  }
  {
    ui::CSoundEinstellungen sound;
    EXPECT_TRUE(sound.UseSoundsBox()->isChecked());
    EXPECT_EQ(std::memcmp(&sound.Table(), &file.SoundTable, sizeof file.SoundTable), 0);
    // The star marks an event with a sound file; File() gives one to event 3.
    EXPECT_TRUE(sound.EventList()->item(3)->text().startsWith("* "));
  }
}

}  // namespace
}  // namespace vx::test
