// "Log Settings" (CLogProperties), opened from the log window: whether and
// where the log is written, the clear options and the classes of entries
// that are written. It edits a copy that the caller takes over on OK.
//
// GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QLineEdit;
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
  // "File...": a chosen file becomes the dialog's file name; like every
  // other value it reaches LogFileName only with OK.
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
// Takes the dialog's values over (after OK) in one change of the log
// settings: file name, active (switching logging off closes an open log
// now), clear options, classes. False when the file name has no stored form
// (it is then not taken over).
bool TakeOverLogProperties(const CLogProperties& dlg);
// The whole command: filled, shown, taken over on OK. True on OK.
bool EditLogSettings(QWidget* parent);

}  // namespace vx::ui
