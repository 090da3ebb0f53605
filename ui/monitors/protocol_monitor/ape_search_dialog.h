// "Search...": the protocol monitor's modeless search dialog. It shows the
// criteria the window remembers and hands them back with each search; the
// window runs the search. "Search" is disabled while the monitor records.
//
// GUI thread only.
#pragma once

#include <QDialog>

#include <array>

#include "monitors/protocol_monitor/ape_search.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vx::ui {

class CAPESearch : public QDialog {
  Q_OBJECT

 public:
  explicit CAPESearch(const ApeSearchCriteria& criteria, QWidget* parent = nullptr);

  // The criteria as the controls show them.
  ApeSearchCriteria Criteria() const;
  void SetSearchEnabled(bool enabled);
  QPushButton* SearchButton() const { return search_; }

 signals:
  void searchRequested(const vx::ui::ApeSearchCriteria& criteria);

 private:
  void Load(const ApeSearchCriteria& c);
  void UpdateEnabling();

  QCheckBox* timeout_;
  QRadioButton* forward_;
  QRadioButton* backward_;
  std::array<QRadioButton*, kSearchKindCount> kinds_{};
  QLineEdit* sid_;
  QLineEdit* pacDid_;
  QLineEdit* fbeDid_;
  QCheckBox* crc_;
  QCheckBox* incomplete_;
  QLineEdit* ittDid_;
  QLineEdit* data_;
  QLineEdit* position_;
  QPushButton* search_;
};

}  // namespace vx::ui
