// "Recordingfilter": which element classes the protocol monitor records
// (g_Parameters.ApeRecordFilter). Applying narrows the view filter to the
// recorded classes and switches off a node filter whose class is no longer
// recorded.
//
// Thread: the GUI thread.
#pragma once

#include <array>
#include <cstdint>

#include "settings/filter_page.h"

class QCheckBox;

namespace vx::ui {

class CFilterCommonDlg : public CFilterPage {
  Q_OBJECT

 public:
  // The class bits in the order of the check boxes.
  static constexpr std::array<uint16_t, 8> kClassBits = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

  explicit CFilterCommonDlg(QWidget* parent = nullptr);
  void OnInitDialog() override;
  void OnApply() override;
  QCheckBox* ClassBox(int i) const { return m_Boxes[static_cast<std::size_t>(i)]; }

 private:
  std::array<QCheckBox*, 8> m_Boxes{};
};

}  // namespace vx::ui
