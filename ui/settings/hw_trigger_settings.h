// "Hardware trigger settings": the trigger table that the adapter evaluates
// itself (g_Parameters.HwTrigger). Modeless; "Apply" and OK store the table
// and send it to the adapter, OK and Cancel close the window. A table changed
// elsewhere while it is open (a loaded parameter file) is shown at once.
//
// Keys: Tab, the arrow keys in the event list, Enter or Space on the list
// enables or disables the event, Alt + H help, Escape = Cancel.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>

#include "core/parameters.h"

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;

namespace vx::ui {

enum class SettingsGroup;

class CHWTriggerSettings : public QDialog {
  Q_OBJECT

 public:
  explicit CHWTriggerSettings(QWidget* parent = nullptr);

  // Starts again from g_Parameters.HwTrigger (each opening).
  void OnInitDialog();
  const S_HW_TRIGGER& Table() const { return m_HwTrigger; }
  int SelectedEvent() const { return m_nEvent; }

  void OnActive();
  void OnEventListSelChange(int index);
  void OnEnable();
  void OnIdSelection();
  void OnApplyButton();
  void accept() override;

  QCheckBox* ActiveBox() const { return m_Active; }
  QListWidget* EventList() const { return m_Events; }
  QCheckBox* EnableBox() const { return m_Enable; }
  QPushButton* NodeButton() const { return m_Node; }
  QPushButton* ApplyButton() const { return m_Apply; }

 private:
  void FillEventList();
  void UpdateEnabling();
  void ShowEventAttributes();
  void StoreAndSend();
  void OnSettingsChanged(SettingsGroup group);

  int m_nEvent = 0;
  S_HW_TRIGGER m_HwTrigger{};
  S_HW_TRIGGER m_Taken{};  // the block's table when it was last taken or stored
  QCheckBox* m_Active;
  QListWidget* m_Events;
  QCheckBox* m_Enable;
  QGroupBox* m_NodeGroup;
  QPushButton* m_Node;
  QPushButton* m_Apply;
};

// The main dialog's one window: created on first use, opened anew (from the
// stored table) when it is closed, brought to the top when it is open.
CHWTriggerSettings* ShowHwTriggerWindow(QWidget* mainDialog);

}  // namespace vx::ui
