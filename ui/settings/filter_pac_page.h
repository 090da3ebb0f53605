// "PAC Filter": the node filter of data packets by sender and receiver ID,
// with AND or OR conjunction. Usable only while PAC elements are recorded.
//
// Thread: the GUI thread.
#pragma once

#include <cstdint>

#include "settings/filter_page.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace vx::ui {

class CFilterPropPAC : public CFilterPage {
  Q_OBJECT

 public:
  explicit CFilterPropPAC(QWidget* parent = nullptr);
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnApply() override;

  void OnSenderIds();
  void OnReceiverIds();

  QCheckBox* ActiveBox() const { return m_Active; }
  QRadioButton* OrButton() const { return m_Or; }
  QRadioButton* AndButton() const { return m_And; }
  QPushButton* SenderButton() const { return m_Sender; }
  QPushButton* ReceiverButton() const { return m_Receiver; }

 private:
  void ForceOffWithoutClass();
  void ShowValues();
  void UpdateEnabling();

  bool m_bActive = false;
  uint32_t m_nAnd = 0;
  QCheckBox* m_Active;
  QRadioButton* m_Or;
  QRadioButton* m_And;
  QPushButton* m_Sender;
  QPushButton* m_Receiver;
};

}  // namespace vx::ui
