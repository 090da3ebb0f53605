/*
 * Edits the filter for data packets by sender and receiver ID. The switch and the conjunction are
 * held in members from the first showing until OnApply stores them, while the two ID lists are
 * committed as soon as their selection dialog ends with OK. On each activation the page first
 * checks that its element class is recorded, then fills the controls and derives their enabling
 * from the active box.
 */
#include "settings/filter_pac_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>

#include "core/parameters.h"
#include "settings/id_selection.h"
#include "settings/settings_changes.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"
#include "common/box_follow.h"

namespace vx::ui {

namespace {

constexpr uint16_t kPacBit = 0x01;

// Runs the ID selection on one array of the block; true on OK (the array
// then holds the cells).
using IdArray = uint32_t[kNodeCount];
// The pointer to member lets one routine serve both ID arrays. It loads from the live block and,
// after OK, stores into the block that CommitSettings hands over; on Cancel nothing is written.
bool SelectIds(QWidget* parent, uint32_t titleId, bool withIdZero, IdArray S_PARAMETERS::*ids) {
  CIDSelection dialog(titleId, parent, withIdZero);
  dialog.LoadStates(g_Parameters.*ids);
  if (dialog.exec() != QDialog::Accepted) return false;
  CommitSettings(SettingsGroup::Recording, [&dialog, ids](S_PARAMETERS& p) { dialog.StoreStates(p.*ids); });
  return true;
}

}  // namespace

CFilterPropPAC::CFilterPropPAC(QWidget* parent) : CFilterPage(parent) {
  m_Active = new QCheckBox(ResText(ids::kActivatePacFilter), this);
  m_Or = new QRadioButton(ResText(ids::kOrConjunction), this);
  m_And = new QRadioButton(ResText(ids::kAndConjunction), this);
  m_Sender = new QPushButton(ResText(ids::kSenderIdButton), this);
  m_Receiver = new QPushButton(ResText(ids::kReceiverIdButton), this);
  auto* layout = new QGridLayout(this);
  layout->addWidget(m_Active, 0, 0, 1, 2);
  layout->addWidget(m_Or, 1, 0);
  layout->addWidget(m_And, 2, 0);
  layout->addWidget(m_Sender, 1, 1);
  layout->addWidget(m_Receiver, 2, 1);
  layout->setRowStretch(3, 1);
  layout->setColumnStretch(2, 1);
  // The boxes follow their state, whatever changed it (a click, a key, an
  // assistive tool's Toggle action).
  FollowBoxState(m_Active, this, [this] { return m_bActive; }, [this] {
    // Takes the new box state into m_bActive before the page is reported as modified, so a
    // listener already sees the current value.
    UpdateEnabling();
    SetModified();
  });
  FollowBoxState(m_Or, this, [this] { return m_nAnd == 0; }, [this] {
    m_nAnd = 0;
    SetModified();
  });
  FollowBoxState(m_And, this, [this] { return m_nAnd == 1; }, [this] {
    m_nAnd = 1;
    SetModified();
  });
  connect(m_Sender, &QPushButton::clicked, this, &CFilterPropPAC::OnSenderIds);
  connect(m_Receiver, &QPushButton::clicked, this, &CFilterPropPAC::OnReceiverIds);
}

void CFilterPropPAC::ForceOffWithoutClass() {
  // The call clears the stored switch; the page's copy must go off too, or ShowValues would tick
  // the box again.
  if (!FilterClassRecorded(kPacBit, &S_PARAMETERS::PacFilterActive)) m_bActive = false;
}

void CFilterPropPAC::OnInitDialog() {
  m_bActive = g_Parameters.PacFilterActive != 0;
  // Reduced to 0 (OR) or 1 (AND), because the radio buttons compare with exactly these: a stored 2
  // would otherwise leave both clear.
  m_nAnd = g_Parameters.PacFilterAnd != 0 ? 1 : 0;
}

void CFilterPropPAC::OnSetActive() {
  ForceOffWithoutClass();
  // Must precede UpdateEnabling, which takes m_bActive from the box and would otherwise read the
  // state of the last showing.
  ShowValues();
  UpdateEnabling();
}

void CFilterPropPAC::ShowValues() {
  m_Active->setChecked(m_bActive);
  m_Or->setChecked(m_nAnd == 0);
  m_And->setChecked(m_nAnd == 1);
}

void CFilterPropPAC::UpdateEnabling() {
  m_bActive = m_Active->isChecked();
  // The active box is locked by the stored class filter: 0x05 & 0x01 is 1 and leaves it usable,
  // 0x04 & 0x01 is 0 and disables it. The other controls follow the box itself.
  m_Active->setEnabled((g_Parameters.ApeRecordFilter & kPacBit) != 0);
  for (QWidget* w : std::initializer_list<QWidget*>{m_Or, m_And, m_Sender, m_Receiver}) w->setEnabled(m_bActive);
}

void CFilterPropPAC::OnSenderIds() {
  // The IDs are already stored when this returns true; the mark makes the sheet enable Apply and
  // run OnApply for the switches.
  if (SelectIds(this, ids::kTransmitterIdSelection, false, &S_PARAMETERS::PacSenderIds)) SetModified();
}

void CFilterPropPAC::OnReceiverIds() {
  // Unlike the sender selection this one asks for ID zero as well, which is the broadcast
  // destination in ARCNET.
  if (SelectIds(this, ids::kFilterReceiverIdSelection, true, &S_PARAMETERS::PacReceiverIds)) SetModified();
}

void CFilterPropPAC::OnApply() {
  CommitSettings(SettingsGroup::Recording, [this](S_PARAMETERS& p) {
    p.PacFilterAnd = m_nAnd;
    // Not recorded, not filtered: the class page may have applied just before.
    p.PacFilterActive = m_bActive && (p.ApeRecordFilter & kPacBit) != 0 ? 1 : 0;
  });
}

}  // namespace vx::ui
