// "Settings triggered recording": the trigger mode, multi-trigger, the
// target (record file or protocol monitor), the pre- and post-trigger counts
// and, for each of the 14 trigger events, whether it is armed, its attributes
// and its node selections. Everything is edited in a copy; OK writes the
// whole block under ParamsMutex. The settings can be confirmed only for the
// opener's own target.
//
// Keys: Tab, the arrow keys in the lists, Space toggles a check box, Enter
// on the event list arms or disarms the event, Enter = OK, Escape = Cancel.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <cstdint>

#include "core/parameters.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vx::ui {

class CTriggerSettings : public QDialog {
  Q_OBJECT

 public:
  // opener: 0 record file, 1 protocol monitor.
  explicit CTriggerSettings(uint32_t opener, QWidget* parent = nullptr);

  const S_TRIGGER_SETTINGS& Settings() const { return m_Settings; }
  int SelectedEvent() const { return m_nEvent; }

  void OnTriggerActive();
  void OnTargetSelChange(int index);
  void OnPreTriggerSelChange(int index);
  void OnPostTriggerSelChange(int index);
  void OnEventSelChange(int index);
  void OnToggleEventActive();
  void OnNodeButton(bool sender);
  void accept() override;

  QCheckBox* TriggerActiveBox() const { return m_TriggerActive; }
  QCheckBox* MultiTriggerBox() const { return m_MultiTrigger; }
  QComboBox* TargetList() const { return m_Target; }
  QComboBox* PreTriggerList() const { return m_PreTrigger; }
  QComboBox* PostTriggerList() const { return m_PostTrigger; }
  QComboBox* LinkList() const { return m_Link; }
  QListWidget* EventList() const { return m_Events; }
  QCheckBox* EventActiveBox() const { return m_EventActive; }
  QCheckBox* TimeoutBox() const { return m_Timeout; }
  QCheckBox* IncompleteBox() const { return m_Incomplete; }
  QCheckBox* CrcErrorBox() const { return m_CrcError; }
  QCheckBox* ExtOptionBox() const { return m_ExtOption; }
  QCheckBox* PreConditionBox() const { return m_PreCondition; }
  QLabel* NodeEventNote() const { return m_NodeNote; }
  QPushButton* SidButton() const { return m_Sid; }
  QPushButton* DidButton() const { return m_Did; }
  QPushButton* OkButton() const { return m_Ok; }

 private:
  S_TRIGGER_EVENT& Event() { return m_Settings.TriggerEvents[m_nEvent]; }
  void FillEventList();
  void ShowPreTrigger();
  void ShowEventAttributes();
  void UpdateEnabling();

  uint32_t m_nOpener;
  int m_nEvent = 0;
  S_TRIGGER_SETTINGS m_Settings;
  QCheckBox* m_TriggerActive;
  QCheckBox* m_MultiTrigger;
  QComboBox* m_Target;
  QListWidget* m_Events;
  QGroupBox* m_Attributes;
  QCheckBox* m_EventActive;
  QCheckBox* m_Timeout;
  QCheckBox* m_Incomplete;
  QCheckBox* m_CrcError;
  QCheckBox* m_ExtOption;
  QLabel* m_ExtPicture;
  QLabel* m_NodeNote;
  QCheckBox* m_PreCondition;
  QGroupBox* m_NodeGroup;
  QPushButton* m_Sid;
  QPushButton* m_Did;
  QComboBox* m_Link;
  QComboBox* m_PreTrigger;
  QComboBox* m_PostTrigger;
  QPushButton* m_Ok;
};

// Runs the dialog for an opener; true when it ended with OK (written back).
bool RunTriggerSettings(uint32_t opener, QWidget* parent);

}  // namespace vx::ui
