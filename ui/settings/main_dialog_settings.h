// The main dialog's buttons that open the settings dialogs: "&Settings...",
// "Trigger...", "Ext.Signaloutp.", "Ext.Alarmoutp." and "Nodemap...", found
// among the main dialog's controls by their control ID (property
// "controlId").
//
// Thread: the GUI thread.
#pragma once

#include <functional>

class QWidget;

namespace vx::ui {

struct SettingsFollowUp {
  // After the settings dialog (OK or Cancel): tool tips, topmost, settings
  // text; contextHelpChanged when the caption's help button is to change.
  std::function<void(bool accepted, bool contextHelpChanged)> settingsClosed;
  // Redraws a status indicator (7 trigger, 8 alarm output).
  std::function<void(int indicator)> updateIndicator;
};

inline constexpr int kIdcSettings = 1009;
inline constexpr int kIdcTrigger = 1042;
inline constexpr int kIdcExtSignalOutput = 40100;
inline constexpr int kIdcExtAlarmOutput = 40101;
inline constexpr int kIdcNodeMap = 1304;

// Connects the five buttons of the main dialog.
void ConnectSettingsButtons(QWidget* mainDialog, SettingsFollowUp followUp);

void OnSettings(QWidget* mainDialog, const SettingsFollowUp& followUp);
void OnTrigger(QWidget* mainDialog, const SettingsFollowUp& followUp);
void OnExtSignalOutput(QWidget* mainDialog);
void OnExtAlarmOutput(QWidget* mainDialog, const SettingsFollowUp& followUp);
void OnNodeMapSettings(QWidget* mainDialog);

}  // namespace vx::ui
