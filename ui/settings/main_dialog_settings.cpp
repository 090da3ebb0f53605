#include "settings/main_dialog_settings.h"

#include <QAbstractButton>
#include <QWidget>

#include "core/parameters.h"
#include "settings/alarm_settings.h"
#include "settings/hw_trigger_settings.h"
#include "settings/node_map_settings.h"
#include "settings/settings_dialog.h"
#include "settings/trigger_settings.h"

namespace vx::ui {

namespace {

QAbstractButton* ButtonOf(QWidget* dialog, int id) {
  for (auto* button : dialog->findChildren<QAbstractButton*>())
    if (button->property("controlId").toInt() == id) return button;
  return nullptr;
}

void Indicator(const SettingsFollowUp& followUp, int indicator) {
  if (followUp.updateIndicator) followUp.updateIndicator(indicator);
}

}  // namespace

void OnSettings(QWidget* mainDialog, const SettingsFollowUp& followUp) {
  const uint32_t contextHelp = g_Parameters.ContextHelpButton;
  const bool accepted = RunSettingsDialog(mainDialog);
  if (followUp.settingsClosed) followUp.settingsClosed(accepted, g_Parameters.ContextHelpButton != contextHelp);
}

void OnTrigger(QWidget* mainDialog, const SettingsFollowUp& followUp) {
  RunTriggerSettings(0, mainDialog);
  Indicator(followUp, 7);
}

void OnExtSignalOutput(QWidget* mainDialog) { ShowHwTriggerWindow(mainDialog); }

void OnExtAlarmOutput(QWidget* mainDialog, const SettingsFollowUp& followUp) {
  RunAlarmSettings(mainDialog);
  Indicator(followUp, 8);
}

void OnNodeMapSettings(QWidget* mainDialog) { RunNodeMapSettings(mainDialog); }

void ConnectSettingsButtons(QWidget* mainDialog, SettingsFollowUp followUp) {
  const auto hook = [mainDialog](int id, std::function<void()> action) {
    if (QAbstractButton* button = ButtonOf(mainDialog, id))
      QObject::connect(button, &QAbstractButton::clicked, mainDialog, std::move(action));
  };
  hook(kIdcSettings, [mainDialog, followUp] { OnSettings(mainDialog, followUp); });
  hook(kIdcTrigger, [mainDialog, followUp] { OnTrigger(mainDialog, followUp); });
  hook(kIdcExtSignalOutput, [mainDialog] { OnExtSignalOutput(mainDialog); });
  hook(kIdcExtAlarmOutput, [mainDialog, followUp] { OnExtAlarmOutput(mainDialog, followUp); });
  hook(kIdcNodeMap, [mainDialog] { OnNodeMapSettings(mainDialog); });
}

}  // namespace vx::ui
