/*
 * Edits a working copy of the hardware trigger table and hands it to the settings and the adapter
 * on Apply or OK. m_HwTrigger takes the edits, m_Taken remembers the stored table as this window
 * last saw it, and m_nEvent names the event that the attribute controls show. The handlers change
 * the working copy first and then refresh the controls from it. A change notice is compared with
 * m_Taken to tell a foreign table from the window's own.
 */
#include "settings/hw_trigger_settings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "common/box_follow.h"
#include "core/host.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "driver/driver_interface.h"
#include "driver/hw_trigger_events.h"
#include "settings/id_selection.h"
#include "settings/list_activate_keys.h"
#include "settings/help_ok_cancel_row.h"
#include "settings/settings_changes.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

// The index is not checked here: event must lie in 0 to kHwEventCount - 1.
QString Name(int event) {
  const std::string_view name = vx::g_HwTriggerEventNames[static_cast<std::size_t>(event)];
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

}  // namespace

CHWTriggerSettings::CHWTriggerSettings(QWidget* parent) : QDialog(parent) {
  setWindowTitle(ResText(ids::kHwTriggerTitle));
  m_Active = new QCheckBox(ResText(ids::kActive), this);
  auto* eventGroup = new QGroupBox(ResText(ids::kTriggerEvent), this);
  m_Events = new QListWidget(eventGroup);
  m_Events->setAccessibleName(eventGroup->title());
  InstallListActivateKeys(m_Events, [this] { OnEnable(); });
  (new QVBoxLayout(eventGroup))->addWidget(m_Events);
  auto* attributes = new QGroupBox(ResText(ids::kAttributes), this);
  m_Enable = new QCheckBox(ResText(ids::kEnable), attributes);
  m_NodeGroup = new QGroupBox(ResText(ids::kNodeSelection), attributes);
  m_Node = new QPushButton(ResText(ids::kDidButton), m_NodeGroup);
  auto* nodeLayout = new QHBoxLayout(m_NodeGroup);
  nodeLayout->addWidget(m_Node);
  nodeLayout->addStretch();
  auto* attributeLayout = new QVBoxLayout(attributes);
  attributeLayout->addWidget(m_Enable);
  attributeLayout->addWidget(m_NodeGroup);
  attributeLayout->addStretch();
  auto* middle = new QHBoxLayout;
  middle->addWidget(eventGroup, 1);
  middle->addWidget(attributes, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Active);
  layout->addLayout(middle);
  // OK is not made the default here because Apply is: Enter can then store and send the table
  // while the window stays open.
  m_Apply = AddHelpOkCancelRow(this, layout, ResText(ids::kHelpAmp), "::/html/idd_hwtrigger.htm", false)
                .buttons->addButton(ResText(ids::kApply), QDialogButtonBox::ApplyRole);
  m_Apply->setDefault(true);

  // The boxes follow their state, whatever changed it (a click, a key, an
  // assistive tool's Toggle action).
  FollowBoxState(m_Active, this, [this] { return m_HwTrigger.HwTriggerActive != 0; }, [this] { OnActive(); });
  connect(m_Events, &QListWidget::currentRowChanged, this, &CHWTriggerSettings::OnEventListSelChange);
  connect(m_Events, &QListWidget::itemDoubleClicked, this, &CHWTriggerSettings::OnEnable);
  FollowBoxState(m_Enable, this, [this] { return m_HwTrigger.HwEventEnable[m_nEvent] != 0; }, [this] { OnEnable(); });
  connect(m_Node, &QPushButton::clicked, this, &CHWTriggerSettings::OnIdSelection);
  connect(m_Apply, &QPushButton::clicked, this, &CHWTriggerSettings::OnApplyButton);
  NameControlsByText(this);
  connect(&CSettingsChanges::Instance(), &CSettingsChanges::changed, this, &CHWTriggerSettings::OnSettingsChanged);
  // Comes last because it fills controls that must all exist by then.
  OnInitDialog();
}

void CHWTriggerSettings::OnInitDialog() {
  {
    // The lock covers only the copy; the controls are filled from the members after it is
    // released.
    std::lock_guard lock(ParamsMutex());
    m_Taken = g_Parameters.HwTrigger;
  }
  m_HwTrigger = m_Taken;
  m_nEvent = 0;
  FillEventList();
  m_Active->setChecked(m_HwTrigger.HwTriggerActive != 0);
  UpdateEnabling();
  ShowEventAttributes();
}

void CHWTriggerSettings::OnSettingsChanged(SettingsGroup group) {
  if (group != SettingsGroup::All && group != SettingsGroup::Recording) return;
  S_HW_TRIGGER stored;
  {
    std::lock_guard lock(ParamsMutex());
    stored = g_Parameters.HwTrigger;
  }
  // Another recording setting, or the table this window stored itself:
  // what the user is editing stays.
  if (std::memcmp(&stored, &m_Taken, sizeof stored) == 0) return;
  // A foreign table replaces unsaved edits as well. m_nEvent is kept, so the same event stays
  // selected.
  m_Taken = stored;
  m_HwTrigger = stored;
  FillEventList();
  m_Active->setChecked(m_HwTrigger.HwTriggerActive != 0);
  UpdateEnabling();
  ShowEventAttributes();
}

void CHWTriggerSettings::FillEventList() {
  // Rebuilding the list changes its current row. With the signals blocked, OnEventListSelChange
  // does not run in between, and m_nEvent still names the row to select at the end.
  const QSignalBlocker block(m_Events);
  m_Events->clear();
  for (int i = 0; i < kHwEventCount; ++i)
    m_Events->addItem(QString(m_HwTrigger.HwEventEnable[i] ? "* " : "  ") + Name(i));
  m_Events->setCurrentRow(m_nEvent);
}

// Enables the node controls by the trigger switch alone. ShowEventAttributes narrows that to the
// selected event, so it has to run after this method, as it does in each caller.
void CHWTriggerSettings::UpdateEnabling() {
  const bool on = m_HwTrigger.HwTriggerActive != 0;
  for (QWidget* w : std::initializer_list<QWidget*>{m_Events, m_Enable, m_Node, m_NodeGroup}) w->setEnabled(on);
}

void CHWTriggerSettings::ShowEventAttributes() {
  const bool enabled = m_HwTrigger.HwEventEnable[m_nEvent] != 0;
  m_Enable->setChecked(enabled);
  const bool nodes = vx::HwEventSelectsNodes(m_nEvent);
  if (nodes) {
    const std::string_view caption = vx::kHwTriggerNodeButtons[static_cast<std::size_t>(m_nEvent)];
    m_Node->setText(QString::fromLatin1(caption.data(), qsizetype(caption.size())));
    m_Node->setAccessibleName(m_Node->text());
  }
  m_NodeGroup->setVisible(nodes);
  m_Node->setVisible(nodes);
  // The node button needs three things: an event that selects nodes, that event enabled, and the
  // trigger active.
  const bool usable = nodes && enabled && m_HwTrigger.HwTriggerActive != 0;
  m_NodeGroup->setEnabled(usable);
  m_Node->setEnabled(usable);
}

void CHWTriggerSettings::OnActive() {
  // Flips the value in the table instead of reading the box; the box is then set from the table,
  // so both agree whoever made the call.
  m_HwTrigger.HwTriggerActive = m_HwTrigger.HwTriggerActive ? 0 : 1;
  m_Active->setChecked(m_HwTrigger.HwTriggerActive != 0);
  UpdateEnabling();
  ShowEventAttributes();
}

void CHWTriggerSettings::OnEventListSelChange(int index) {
  // Qt reports row -1 when no row is current. Ignoring it keeps m_nEvent a valid index into the
  // event tables.
  if (index < 0 || index >= kHwEventCount) return;
  m_nEvent = index;
  ShowEventAttributes();
}

void CHWTriggerSettings::OnEnable() {
  // The list's keys and double click also end here, so the inactive trigger is checked again and
  // not left to the disabled controls.
  if (m_HwTrigger.HwTriggerActive == 0) return;
  uint32_t& enable = m_HwTrigger.HwEventEnable[m_nEvent];
  enable = enable ? 0 : 1;
  // An event without node selection keeps its mask bit in entry 0 alone. With bit 0x0010 and a
  // mask of 0x0003, enabling gives 0x0013 and disabling gives 0x0003 again. For an event that
  // selects nodes the masks are left alone, so its selection survives being disabled.
  if (!vx::HwEventSelectsNodes(m_nEvent)) {
    const uint16_t bit = vx::g_HwTriggerEventBits[static_cast<std::size_t>(m_nEvent)];
    uint16_t& mask = m_HwTrigger.HwIdMask[0];
    mask = static_cast<uint16_t>(enable ? (mask | bit) : (mask & ~bit));
  }
  FillEventList();
  ShowEventAttributes();
}

void CHWTriggerSettings::OnIdSelection() {
  if (!vx::HwEventSelectsNodes(m_nEvent)) return;
  const uint16_t bit = vx::g_HwTriggerEventBits[static_cast<std::size_t>(m_nEvent)];
  // ID 0 is offered too, so all kNodeCount cells can be loaded and read back. The dialog's hex
  // switch commits under the NodeMap group, which OnSettingsChanged ignores, so edits made here
  // are not lost by it.
  CIDSelection dialog(ids::kNodeIdSelection, this, true);
  for (int n = 0; n < kNodeCount; ++n) dialog.Cell(n)->SetState((m_HwTrigger.HwIdMask[n] & bit) != 0 ? 1 : 0);
  if (dialog.exec() != QDialog::Accepted) return;
  // Only this event's bit changes in each node's mask; the bits of the other events stay. The
  // result remains in the working copy until Apply or OK.
  for (int n = 0; n < kNodeCount; ++n) {
    uint16_t& mask = m_HwTrigger.HwIdMask[n];
    mask = static_cast<uint16_t>(dialog.Cell(n)->State() == 1 ? (mask | bit) : (mask & ~bit));
  }
}

// The table is stored, then sent; sending can take a while, so the info
// window is shown first.
void CHWTriggerSettings::StoreAndSend() {
  // Set before the commit, so that the change notice finds the stored table equal to m_Taken and
  // leaves the window as it is.
  m_Taken = m_HwTrigger;
  CommitSettings(SettingsGroup::Recording, [this](S_PARAMETERS& p) { p.HwTrigger = m_HwTrigger; });
  auto& host = vx::Host();
  const vx::InfoToken info = host.ShowInfo(vx::kMainWindow, vx::ResString(vx::ids::kPleaseWait));
  // Lets the info window paint before the send, while clicks and keys are held back so that no
  // handler can change the table meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  vx::SetHwTrigger(m_HwTrigger, vx::kMainWindow);
  host.HideInfo(info);
}

void CHWTriggerSettings::OnApplyButton() { StoreAndSend(); }

void CHWTriggerSettings::accept() {
  StoreAndSend();
  QDialog::accept();
}

CHWTriggerSettings* ShowHwTriggerWindow(QWidget* mainDialog) {
  // The pointer turns null when the window is destroyed, for example with its parent, and the next
  // call then creates a new one.
  static QPointer<CHWTriggerSettings> window;
  if (window == nullptr) window = new CHWTriggerSettings(mainDialog);
  // A minimized window still counts as visible, so showNormal restores it and the edits in it are
  // kept. A closed window is only hidden, and OnInitDialog drops what was left in it.
  if (window->isVisible()) {
    window->showNormal();
    window->raise();
    window->activateWindow();
  } else {
    window->OnInitDialog();
    window->show();
  }
  return window;
}

}  // namespace vx::ui
