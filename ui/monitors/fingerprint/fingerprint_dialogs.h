// The fingerprint window's two small dialogs: the description asked before
// saving, and the descriptions of the current and the reference fingerprint
// side by side.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <array>

#include "fingerprint/fingerprint.h"

class QLineEdit;
class QPlainTextEdit;

namespace vx::ui {

// "Fingerprint description": the description and the measurement location;
// both start empty and are taken from their edits on OK.
class CFingerPrintDesription : public QDialog {
  Q_OBJECT

 public:
  explicit CFingerPrintDesription(QWidget* parent = nullptr);

  QString Description() const { return description_; }
  QString Location() const { return location_; }
  QLineEdit* DescriptionEdit() const { return descriptionEdit_; }
  QLineEdit* LocationEdit() const { return locationEdit_; }

  void accept() override;

 private:
  QString description_;
  QString location_;
  QLineEdit* descriptionEdit_;
  QLineEdit* locationEdit_;
};

// "Fingerprint Info": date, tolerance, time precision, bit rate, location and
// description of both fingerprints, read-only.
class CRefInfoDialog : public QDialog {
  Q_OBJECT

 public:
  enum Field { kDate, kTolerance, kPrecision, kBitRate, kLocation, kDescription, kFields };

  CRefInfoDialog(const S_FINGERPR_INFO& current, const S_FINGERPR_INFO& reference, QWidget* parent = nullptr);

  // The text of a field of the current (column 0) or reference (column 1)
  // fingerprint.
  QString Text(int column, Field field) const;

 private:
  std::array<std::array<QWidget*, kFields>, 2> fields_{};
};

}  // namespace vx::ui
