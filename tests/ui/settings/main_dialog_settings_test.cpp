/*
 * Tests that buttons open the settings dialogs, that a stored change is announced under its group,
 * and that a help topic opens in the help window. The buttons are plain ones on a bare widget, and
 * a step queued with OnNextModal works each dialog while click() is blocked in it. One signal spy
 * runs through the whole button test, so its counts add up from step to step.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <map>
#include <QTextBrowser>
#include <QWidget>

#include "settings/alarm_settings.h"
#include "settings/main_dialog_settings.h"
#include "settings/settings_changes.h"
#include "settings/settings_dialog.h"
#include "settings/trigger_settings.h"
#include "ui/settings/settings_test_support.h"

namespace {

using MainDialogSettingsTest = vx::test::SettingsTest;

TEST_F(MainDialogSettingsTest, ButtonsOpenTheirDialogsAndWhatTheyStoreIsAnnounced) {
  QWidget main;
  std::map<int, QPushButton*> buttons;
  for (int id : {vx::ui::kIdcSettings, vx::ui::kIdcTrigger, vx::ui::kIdcExtAlarmOutput}) {
    buttons[id] = new QPushButton(&main);
    // ConnectSettingsButtons is handed just the parent widget, so this property is what tells the
    // three buttons apart.
    buttons[id]->setProperty("controlId", id);
  }
  QSignalSpy announced(&vx::ui::CSettingsChanges::Instance(), &vx::ui::CSettingsChanges::changed);
  vx::ui::ConnectSettingsButtons(&main);
  // The step is queued before click(), because click() does not return until the modal dialog is
  // closed.
  vx::test::OnNextModal<vx::ui::CTriggerSettings>([](vx::ui::CTriggerSettings* d) { d->TriggerActiveBox()->click(); });
  const uint32_t active = g_Parameters.TriggerSettings.TriggerActive;
  buttons[vx::ui::kIdcTrigger]->click();
  EXPECT_NE(g_Parameters.TriggerSettings.TriggerActive, active);
  ASSERT_EQ(announced.count(), 1);  // the trigger indicator follows it
  EXPECT_EQ(announced.at(0).at(0).value<vx::ui::SettingsGroup>(), vx::ui::SettingsGroup::Recording);
  // Cancelled: nothing stored, nothing to show.
  vx::test::OnNextModal<vx::ui::CAlarmSettings>([](vx::ui::CAlarmSettings*) {}, false);
  buttons[vx::ui::kIdcExtAlarmOutput]->click();
  vx::test::OnNextModal<vx::ui::CDialogEinstellungen>([](vx::ui::CDialogEinstellungen*) {}, false);
  buttons[vx::ui::kIdcSettings]->click();
  // Still the one announcement from the trigger dialog: neither cancelled dialog added to it.
  EXPECT_EQ(announced.count(), 1);
  // The alarm dialog's OK is announced for the alarm indicator.
  vx::test::OnNextModal<vx::ui::CAlarmSettings>([](vx::ui::CAlarmSettings* d) { d->ActiveBox()->click(); });
  buttons[vx::ui::kIdcExtAlarmOutput]->click();
  ASSERT_EQ(announced.count(), 2);
  EXPECT_EQ(announced.at(1).at(0).value<vx::ui::SettingsGroup>(), vx::ui::SettingsGroup::Alarm);
}

}  // namespace

#include "common/help_window.h"

namespace {

TEST(SettingsHelpButtons, OpenTheirTopicInTheHelpWindow) {
  vx::ui::ShowSettingsHelp("::/html/idd_snd.htm");
  // ASSERT ends the test on a null window, which the next lines would dereference.
  ASSERT_NE(vx::ui::HelpWindow(), nullptr);
  EXPECT_TRUE(vx::ui::HelpWindow()->CurrentPage().endsWith("idd_snd.htm"));
  EXPECT_TRUE(vx::ui::HelpWindow()->Browser()->toPlainText().contains("Use sounds"));
  vx::ui::CloseAllHelpWindows();
}

}  // namespace
