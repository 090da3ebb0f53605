/*
 * Edits the receiver filter for free-buffer enquiries. The active and "as with PAC" switches live
 * in two members: they are loaded once, shown in the boxes on each activation, read back from the
 * boxes on a change and stored by OnApply. The receiver IDs take a shorter path and are committed
 * at once, either from the ID selection or as a copy of the PAC receivers. What can be operated
 * depends on the stored class filter and the stored PAC filter switch, not on unapplied changes of
 * the other pages.
 */
#include "settings/filter_fbe_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <algorithm>

#include "core/parameters.h"
#include "settings/id_selection.h"
#include "settings/settings_changes.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"
#include "common/box_follow.h"

namespace vx::ui {

namespace {
constexpr uint16_t kFbeBit = 0x04;
}  // namespace

CFilterPropFBE::CFilterPropFBE(QWidget* parent) : CFilterPage(parent) {
  m_Active = new QCheckBox(ResText(ids::kActivateFbeFilter), this);
  m_AsPac = new QCheckBox(ResText(ids::kAsWithPac), this);
  m_Receiver = new QPushButton(ResText(ids::kReceiverIdButton), this);
  auto* layout = new QGridLayout(this);
  layout->addWidget(m_Active, 0, 0, 1, 2);
  layout->addWidget(m_AsPac, 1, 0);
  layout->addWidget(m_Receiver, 1, 1);
  layout->setRowStretch(2, 1);
  layout->setColumnStretch(2, 1);
  // The boxes follow their state, whatever changed it (a click, a key, an
  // assistive tool's Toggle action).
  FollowBoxState(m_Active, this, [this] { return m_bActive; }, [this] {
    // Reads the box into m_bActive, so the condition above matches the box again.
    UpdateEnabling();
    SetModified();
  });
  FollowBoxState(m_AsPac, this, [this] { return m_bAsPac; }, [this] { OnAsWithPac(); });
  connect(m_Receiver, &QPushButton::clicked, this, &CFilterPropFBE::OnReceiverIds);
}

void CFilterPropFBE::ForceOffWithoutClass() {
  if (!FilterClassRecorded(kFbeBit, &S_PARAMETERS::FbeFilterActive)) m_bActive = false;
}

void CFilterPropFBE::OnInitDialog() {
  m_bAsPac = g_Parameters.FbeFilterAsPac != 0;
  // Taking over the PAC receivers requires an active PAC filter; without one a leftover switch is
  // cleared in the block as well as on the page.
  if (g_Parameters.PacFilterActive == 0) {
    if (g_Parameters.FbeFilterAsPac != 0)
      CommitSettings(SettingsGroup::Recording, [](S_PARAMETERS& p) { p.FbeFilterAsPac = 0; });
    m_bAsPac = false;
  }
  m_bActive = g_Parameters.FbeFilterActive != 0;
}

void CFilterPropFBE::OnSetActive() {
  // The order matters: the class check may clear m_bActive, the boxes then take the members, and
  // UpdateEnabling reads the boxes back. Called earlier, it would overwrite the members with old
  // box states.
  ForceOffWithoutClass();
  m_Active->setChecked(m_bActive);
  m_AsPac->setChecked(m_bAsPac);
  UpdateEnabling();
}

void CFilterPropFBE::UpdateEnabling() {
  m_bActive = m_Active->isChecked();
  m_bAsPac = m_AsPac->isChecked();
  m_Active->setEnabled((g_Parameters.ApeRecordFilter & kFbeBit) != 0);
  // The page's own receiver choice is open only while the filter is on and does not use the PAC
  // receivers.
  m_Receiver->setEnabled(m_bActive && !m_bAsPac);
  m_AsPac->setEnabled(m_bActive && g_Parameters.PacFilterActive != 0);
}

void CFilterPropFBE::OnAsWithPac() {
  m_bAsPac = m_AsPac->isChecked();
  SetModified();
  if (m_bAsPac) {
    CommitSettings(SettingsGroup::Recording, [](S_PARAMETERS& p) {
      // Replaces the previous FBE receivers by a one-time copy; later changes of the PAC receivers
      // do not follow, and clearing the box does not bring the old ones back.
      std::copy(std::begin(p.PacReceiverIds), std::end(p.PacReceiverIds), std::begin(p.FbeReceiverIds));
    });
  }
  m_Receiver->setEnabled(!m_bAsPac);
}

void CFilterPropFBE::OnReceiverIds() {
  CIDSelection dialog(ids::kFilterReceiverIdSelection, this, false);
  dialog.LoadStates(g_Parameters.FbeReceiverIds);
  if (dialog.exec() != QDialog::Accepted) return;
  CommitSettings(SettingsGroup::Recording, [&dialog](S_PARAMETERS& p) { dialog.StoreStates(p.FbeReceiverIds); });
  SetModified();
}

void CFilterPropFBE::OnApply() {
  CommitSettings(SettingsGroup::Recording, [this](S_PARAMETERS& p) {
    p.FbeFilterAsPac = m_bAsPac ? 1 : 0;
    // Tests the class again at the time of writing: with a record filter of 0x01, 0x01 & 0x04 is 0
    // and the filter is stored as off even if m_bActive is set.
    p.FbeFilterActive = m_bActive && (p.ApeRecordFilter & kFbeBit) != 0 ? 1 : 0;
  });
}

}  // namespace vx::ui
