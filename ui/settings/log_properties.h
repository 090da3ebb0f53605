// The log's two settings dialogs, opened from the log window.
// CLogProperties ("Log Settings"): whether and where the log is written, the
// clear options and the classes of entries that are written.
// CLogViewFilterProperties ("Log Viewfilter Settings"): the entry types the
// log list shows. Both edit a copy that the caller takes over on OK.
//
// GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vx::ui {

class CLogProperties : public QDialog {
  Q_OBJECT

 public:
  explicit CLogProperties(QWidget* parent = nullptr);

  // Values <-> controls (true: controls into values).
  void UpdateData(bool save);
  // "Log active": the controls into the values, the others enabled by it.
  void OnLogActive();
  // "File...": a chosen file becomes LogFileName at once (also when the
  // dialog is cancelled later) and the dialog's file name.
  void OnFile();
  void accept() override;

  QString m_strFileName;
  bool m_bActive = false;
  bool m_bClearAtStart = false;
  bool m_bClearOnConnect = false;
  bool m_bErrors = false;
  bool m_bFatalErrors = false;
  bool m_bInformations = false;
  bool m_bWarnings = false;

  QCheckBox* ActiveBox() const { return active_; }
  QLineEdit* FileNameEdit() const { return fileName_; }
  QPushButton* FileButton() const { return file_; }
  QCheckBox* ClassBox(int bit) const;  // 0 informations .. 3 fatal errors
  QCheckBox* ClearAtStartBox() const { return clearAtStart_; }
  QCheckBox* ClearOnConnectBox() const { return clearOnConnect_; }

 private:
  QCheckBox* active_;
  QLineEdit* fileName_;
  QPushButton* file_;
  QCheckBox* clearOnConnect_;
  QCheckBox* clearAtStart_;
  QCheckBox* infos_;
  QCheckBox* warnings_;
  QCheckBox* errors_;
  QCheckBox* fatal_;
};

// Fills the dialog from the settings.
void FillLogProperties(CLogProperties& dlg);
// Takes the dialog's values over (after OK): file name, active (switching
// logging off closes an open log now), clear options, classes. False when
// the file name has no stored form (it is then not taken over).
bool TakeOverLogProperties(const CLogProperties& dlg);
// The whole command: filled, shown, taken over on OK. True on OK.
bool EditLogSettings(QWidget* parent);

class CLogViewFilterProperties : public QDialog {
  Q_OBJECT

 public:
  explicit CLogViewFilterProperties(uint32_t filter, QWidget* parent = nullptr);

  uint32_t Filter() const { return m_Filter; }
  // ">" / "<": the selected names of one list to the other.
  void MoveSelected(bool toSelected);
  // ">>" / "<<" of a class group: every type of the class to "Selected
  // messages" or back.
  void MoveClass(int logClass, bool select);

  QListWidget* SelectedList() const { return selected_; }
  QListWidget* AvailableList() const { return available_; }

 private:
  void Move(QListWidget* to, const QString& name);

  uint32_t m_Filter;
  QListWidget* selected_;
  QListWidget* available_;
};

// Shows the view filter dialog; the new filter on OK.
std::optional<uint32_t> EditLogViewFilter(QWidget* parent);

}  // namespace vx::ui
