// "FBE Filter": the node filter of free-buffer enquiries by receiver ID,
// optionally taken over once from the PAC receivers ("as with PAC"). Usable
// only while FBE elements are recorded.
//
// Thread: the GUI thread.
#pragma once

#include "settings/filter_page.h"

class QCheckBox;
class QPushButton;

namespace vx::ui {

class CFilterPropFBE : public CFilterPage {
  Q_OBJECT

 public:
  explicit CFilterPropFBE(QWidget* parent = nullptr);
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnApply() override;

  void OnAsWithPac();
  void OnReceiverIds();

  QCheckBox* ActiveBox() const { return m_Active; }
  QCheckBox* AsWithPacBox() const { return m_AsPac; }
  QPushButton* ReceiverButton() const { return m_Receiver; }

 private:
  void ForceOffWithoutClass();
  void UpdateEnabling();

  bool m_bActive = false;
  bool m_bAsPac = false;
  QCheckBox* m_Active;
  QCheckBox* m_AsPac;
  QPushButton* m_Receiver;
};

}  // namespace vx::ui
