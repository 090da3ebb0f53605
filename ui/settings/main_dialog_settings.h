// The main dialog's buttons that open the settings dialogs: "&Settings...",
// "Trigger...", "Ext.Signaloutp.", "Ext.Alarmoutp." and "Nodemap...", found
// among the main dialog's controls by their control ID (property
// "controlId"). What the dialogs store reaches the windows through the
// settings changes (settings/settings_changes.h).
//
// Thread: the GUI thread.
#pragma once

class QWidget;

namespace vx::ui {

inline constexpr int kIdcSettings = 1009;
inline constexpr int kIdcTrigger = 1042;
inline constexpr int kIdcExtSignalOutput = 40100;
inline constexpr int kIdcExtAlarmOutput = 40101;
inline constexpr int kIdcNodeMap = 1304;

// Connects the five buttons of the main dialog.
void ConnectSettingsButtons(QWidget* mainDialog);

void OnSettings(QWidget* mainDialog);
void OnTrigger(QWidget* mainDialog);
void OnExtSignalOutput(QWidget* mainDialog);
void OnExtAlarmOutput(QWidget* mainDialog);
void OnNodeMapSettings(QWidget* mainDialog);

}  // namespace vx::ui
