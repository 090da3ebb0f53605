#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <map>
#include <QTextBrowser>
#include <QWidget>

#include "settings/alarm_settings.h"
#include "settings/main_dialog_settings.h"
#include "settings/settings_dialog.h"
#include "settings/trigger_settings.h"
#include "ui/settings/settings_test_support.h"

namespace {

using MainDialogSettingsTest = vx::test::SettingsTest;

TEST_F(MainDialogSettingsTest, ButtonsOpenTheirDialogsAndRefreshTheIndicators) {
  QWidget main;
  std::map<int, QPushButton*> buttons;
  for (int id : {vx::ui::kIdcSettings, vx::ui::kIdcTrigger, vx::ui::kIdcExtAlarmOutput}) {
    buttons[id] = new QPushButton(&main);
    buttons[id]->setProperty("controlId", id);
  }
  std::vector<int> indicators;
  bool settingsClosed = false;
  vx::ui::ConnectSettingsButtons(&main, {[&](bool accepted, bool) { settingsClosed = !accepted; },
                                         [&](int i) { indicators.push_back(i); }});
  vx::test::OnNextModal<vx::ui::CTriggerSettings>([](vx::ui::CTriggerSettings* d) { d->TriggerActiveBox()->click(); });
  const uint32_t active = g_Parameters.TriggerSettings.TriggerActive;
  buttons[vx::ui::kIdcTrigger]->click();
  EXPECT_NE(g_Parameters.TriggerSettings.TriggerActive, active);
  vx::test::OnNextModal<vx::ui::CAlarmSettings>([](vx::ui::CAlarmSettings*) {}, false);
  buttons[vx::ui::kIdcExtAlarmOutput]->click();
  EXPECT_EQ(indicators, (std::vector<int>{7, 8}));
  vx::test::OnNextModal<vx::ui::CDialogEinstellungen>([](vx::ui::CDialogEinstellungen*) {}, false);
  buttons[vx::ui::kIdcSettings]->click();
  EXPECT_TRUE(settingsClosed);
}

}  // namespace

#include "main/help_window.h"

namespace {

TEST(SettingsHelpButtons, OpenTheirTopicInTheHelpWindow) {
  vx::ui::ShowSettingsHelp("::/html/idd_snd.htm");
  ASSERT_NE(vx::ui::HelpWindow(), nullptr);
  EXPECT_TRUE(vx::ui::HelpWindow()->CurrentPage().endsWith("idd_snd.htm"));
  EXPECT_TRUE(vx::ui::HelpWindow()->Browser()->toPlainText().contains("Use sounds"));
  vx::ui::CloseAllHelpWindows();
}

}  // namespace
