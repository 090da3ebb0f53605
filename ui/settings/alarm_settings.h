// "Alarmoutput": which of 13 events switch the alarm signal output of the
// extender box on, and whether it is reset by hand or after some seconds
// (g_Parameters.AlarmSettings, evaluated by the data fetch thread).
//
// Keys: Tab, the arrow keys in the list, Enter or Space on the list sets or
// clears the event, Enter = OK, Escape = Cancel.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <array>

#include "core/parameters.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vx::ui {

class CAlarmSettings : public QDialog {
  Q_OBJECT

 public:
  explicit CAlarmSettings(QWidget* parent = nullptr);

  const S_ALARM_SETTINGS& Alarm() const { return m_Alarm; }
  int SelectedEvent() const { return m_nEvent; }

  void Refresh();
  void OnActive();
  void OnAlarmEventActive();
  void OnEventListSelChange(int index);
  void OnEventListDblClk();
  void OnManualReset();
  void OnAutomaticReset();
  void accept() override;

  QCheckBox* ActiveBox() const { return m_Active; }
  QListWidget* EventList() const { return m_Events; }
  QCheckBox* EventActiveBox() const { return m_EventActive; }
  QRadioButton* ManualButton() const { return m_Manual; }
  QRadioButton* AutomaticButton() const { return m_Automatic; }
  QLineEdit* SecondsEdit() const { return m_Seconds; }

 private:
  int m_nEvent = -1;
  uint32_t m_nSeconds = 0;
  S_ALARM_SETTINGS m_Alarm{};
  std::array<QString, kAlarmEventCount> m_EventNames;
  QCheckBox* m_Active;
  QListWidget* m_Events;
  QCheckBox* m_EventActive;
  QRadioButton* m_Manual;
  QRadioButton* m_Automatic;
  QLineEdit* m_Seconds;
};

// Runs the dialog; true when it ended with OK (the settings are stored).
bool RunAlarmSettings(QWidget* parent);

}  // namespace vx::ui
