// The protocol monitor's "Settings" dialog: recording buffer size, the most
// rows in the list, the update behaviour in ring-buffer mode, the optional
// Timestamp and Timediff columns and whether the monitor's recording
// follows connect. The caller fills the members, runs it modally and takes
// the members back on OK. A value that is not in a list leaves its combo
// without selection and is kept as it was.
//
// GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace vx::ui {

class CAPERecBufProperties : public QDialog {
  Q_OBJECT

 public:
  explicit CAPERecBufProperties(QWidget* parent = nullptr);

  // Texts of the three combos ("%lu", "%lu", "%u s").
  QString m_strMaxViewElements;
  QString m_strBufferSize;
  QString m_strInterval;
  bool m_bTimediff = false;
  bool m_bTimestamp = false;
  bool m_bWithDate = false;
  bool m_bSameAsBufferSize = false;
  bool m_bFollowsConnect = false;
  bool m_bTimed = false;

  // The members from the settings / the values the members stand for.
  void FromParameters();
  uint32_t BufferSize() const;
  uint32_t MaxViewElements() const;  // the buffer size with "same as"
  uint16_t Interval() const;

  // Whether a new buffer size takes effect at once (the program's ring while
  // no capture or replay runs) or only after restarting the program; the
  // note beside the size says which.
  void SetBufferSizeAtOnce(bool atOnce);
  QString BufferSizeNote() const;

  int exec() override;
  void accept() override;

  QComboBox* BufferSizeCombo() const { return bufferSize_; }
  QComboBox* MaxViewCombo() const { return maxView_; }
  QComboBox* IntervalCombo() const { return interval_; }
  QCheckBox* SameAsCheck() const { return sameAs_; }
  QCheckBox* TimestampCheck() const { return timestamp_; }
  QCheckBox* WithDateCheck() const { return withDate_; }

 private:
  void LoadControls();
  void ReadControls();

  QComboBox* maxView_;
  QComboBox* bufferSize_;
  QComboBox* interval_;
  QRadioButton* timed_;
  QRadioButton* manually_;
  QCheckBox* timestamp_;
  QCheckBox* timediff_;
  QCheckBox* withDate_;
  QCheckBox* sameAs_;
  QCheckBox* follows_;
  QLabel* note_;
};

}  // namespace vx::ui
