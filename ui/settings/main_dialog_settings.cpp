/*
 * Connects buttons of the main dialog to the functions that open the settings dialogs.
 * ConnectSettingsButtons finds each button by its control ID and ties its click to one of the On
 * functions, which pass the main dialog on. The buttons must exist before that call, as the search
 * runs just once.
 */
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

// Returns the first match or null. A button without the property reads as 0, so 0 is no usable ID.
QAbstractButton* ButtonOf(QWidget* dialog, int id) {
  for (auto* button : dialog->findChildren<QAbstractButton*>())
    if (button->property("controlId").toInt() == id) return button;
  return nullptr;
}

}  // namespace

void OnSettings(QWidget* mainDialog) { RunSettingsDialog(mainDialog); }

void OnTrigger(QWidget* mainDialog) { RunTriggerSettings(0, mainDialog); }

void OnExtSignalOutput(QWidget* mainDialog) { ShowHwTriggerWindow(mainDialog); }

void OnExtAlarmOutput(QWidget* mainDialog) { RunAlarmSettings(mainDialog); }

void OnNodeMapSettings(QWidget* mainDialog) { RunNodeMapSettings(mainDialog); }

void ConnectSettingsButtons(QWidget* mainDialog) {
  // An ID without a button is skipped. The main dialog is the connection's context, so the
  // captured pointer is not used after its destruction.
  const auto hook = [mainDialog](int id, std::function<void()> action) {
    if (QAbstractButton* button = ButtonOf(mainDialog, id))
      QObject::connect(button, &QAbstractButton::clicked, mainDialog, std::move(action));
  };
  hook(kIdcSettings, [mainDialog] { OnSettings(mainDialog); });
  hook(kIdcTrigger, [mainDialog] { OnTrigger(mainDialog); });
  hook(kIdcExtSignalOutput, [mainDialog] { OnExtSignalOutput(mainDialog); });
  hook(kIdcExtAlarmOutput, [mainDialog] { OnExtAlarmOutput(mainDialog); });
  hook(kIdcNodeMap, [mainDialog] { OnNodeMapSettings(mainDialog); });
}

}  // namespace vx::ui
