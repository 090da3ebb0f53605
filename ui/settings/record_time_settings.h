// "Timed Recording": active, record from, record to, checked against the
// time the caller gives as now. The caller fills the members, runs the
// dialog modally and, on OK, takes the switches and the composed times back.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QDateEdit;
class QTimeEdit;

namespace vx::ui {

class CRecordTimeSettings : public QDialog {
  Q_OBJECT

 public:
  explicit CRecordTimeSettings(QWidget* parent = nullptr);

  // Times in seconds since 1970. The caller puts the same time into the
  // date and the time member of a side; the date is taken from the date
  // picker and the time of day from the time picker.
  QString m_strTitle;
  int64_t m_tNow = 0;
  bool m_bActive = false;
  bool m_bFromEnabled = false;
  bool m_bToEnabled = false;
  int64_t m_tFromDate = 0;
  int64_t m_tFromTime = 0;
  int64_t m_tToDate = 0;
  int64_t m_tToTime = 0;

  // The composed times after OK (local time).
  int64_t FromTime() const { return from_; }
  int64_t ToTime() const { return to_; }

  int exec() override;
  void accept() override;

 private:
  void LoadControls();
  void ReadControls();
  void UpdateEnabling();

  QCheckBox* active_;
  QCheckBox* fromEnabled_;
  QCheckBox* toEnabled_;
  QDateEdit* fromDate_;
  QTimeEdit* fromTime_;
  QDateEdit* toDate_;
  QTimeEdit* toTime_;
  int64_t from_ = 0;
  int64_t to_ = 0;
};

}  // namespace vx::ui
