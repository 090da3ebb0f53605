#include "settings/filter_common_page.h"

#include <QCheckBox>
#include <QGridLayout>

#include "core/parameters.h"
#include "settings/settings_changes.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"
#include "common/box_follow.h"

namespace vx::ui {

CFilterCommonDlg::CFilterCommonDlg(QWidget* parent) : CFilterPage(parent) {
  auto* layout = new QGridLayout(this);
  for (int i = 0; i < 8; ++i) {
    auto* box = new QCheckBox(ResText(ids::kClassFirst + static_cast<uint32_t>(i)), this);
    m_Boxes[static_cast<std::size_t>(i)] = box;
    layout->addWidget(box, i % 4, i / 4);
    // A change by click, key or an assistive tool's Toggle action.
    const uint16_t bit = kClassBits[static_cast<std::size_t>(i)];
    FollowBoxState(box, this, [bit] { return (g_Parameters.ApeRecordFilter & bit) != 0; }, [this] { SetModified(); });
  }
  layout->setRowStretch(4, 1);
  layout->setColumnStretch(2, 1);
}

void CFilterCommonDlg::OnInitDialog() {
  for (int i = 0; i < 8; ++i) ClassBox(i)->setChecked((g_Parameters.ApeRecordFilter & kClassBits[static_cast<std::size_t>(i)]) != 0);
}

void CFilterCommonDlg::OnApply() {
  uint16_t word = 0;
  for (int i = 0; i < 8; ++i)
    if (ClassBox(i)->isChecked()) word = static_cast<uint16_t>(word | kClassBits[static_cast<std::size_t>(i)]);
  // The view keeps only recorded classes: narrowed first, so the monitor
  // never shows a class that is not recorded.
  CommitSettings(SettingsGroup::ProtocolMonitor,
                 [word](S_PARAMETERS& p) { p.ApeViewFilter = static_cast<uint16_t>(p.ApeViewFilter & word); });
  CommitSettings(SettingsGroup::Recording, [word](S_PARAMETERS& p) {
    p.ApeRecordFilter = word;
    // A node filter of a class that is not recorded is off.
    if ((word & 0x01) == 0) p.PacFilterActive = 0;
    if ((word & 0x04) == 0) p.FbeFilterActive = 0;
  });
}

}  // namespace vx::ui
