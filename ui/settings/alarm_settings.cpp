/*
 * Edits the alarm output settings on a private copy, m_Alarm, taken from g_Parameters when the
 * dialog is built. The handlers change that copy or the selected row and then call Refresh, which
 * derives the boxes, the list and the enabling from it. The text of the seconds field stays
 * outside this cycle: it is read in accept, which also corrects the values before committing them.
 * Only accept writes to the parameter block, so Cancel simply drops the copy.
 */
#include "settings/alarm_settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/box_follow.h"
#include "core/string_ids.h"
#include "settings/list_activate_keys.h"
#include "settings/help_ok_cancel_row.h"
#include "settings/settings_changes.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"

namespace vx::ui {

CAlarmSettings::CAlarmSettings(QWidget* parent) : QDialog(parent) {
  setWindowTitle(ResText(ids::kAlarmTitle));
  // The names are kept apart from the list, cut to 31 characters, because Refresh rebuilds each
  // row from a marker and the name.
  for (int i = 0; i < kAlarmEventCount; ++i)
    m_EventNames[static_cast<std::size_t>(i)] = ResText(vx::ids::kAlarmEventFirst + static_cast<uint32_t>(i)).left(31);
  m_Active = new QCheckBox(ResText(ids::kActive), this);
  auto* listLabel = new QLabel(ResText(ids::kAlarmEvent), this);
  m_Events = new QListWidget(this);
  listLabel->setBuddy(m_Events);
  m_Events->setAccessibleName(listLabel->text());
  InstallListActivateKeys(m_Events, [this] { OnEventListDblClk(); });
  m_EventActive = new QCheckBox(ResText(ids::kAlarmEventActive), this);
  auto* output = new QGroupBox(ResText(ids::kSignalOutput), this);
  m_Manual = new QRadioButton(ResText(ids::kManualReset), output);
  m_Automatic = new QRadioButton(ResText(ids::kAutomaticReset), output);
  m_Seconds = new QLineEdit(output);
  m_Seconds->setValidator(new QIntValidator(0, 99999, m_Seconds));
  m_Seconds->setMaximumWidth(70);
  m_Seconds->setAccessibleName(ResText(ids::kSeconds));
  auto* outputLayout = new QGridLayout(output);
  outputLayout->addWidget(m_Manual, 0, 0, 1, 3);
  outputLayout->addWidget(m_Automatic, 1, 0);
  outputLayout->addWidget(m_Seconds, 1, 1);
  outputLayout->addWidget(new QLabel(ResText(ids::kSeconds), output), 1, 2);
  outputLayout->setColumnStretch(3, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Active);
  layout->addWidget(listLabel);
  layout->addWidget(m_Events);
  layout->addWidget(m_EventActive);
  layout->addWidget(output);
  AddHelpOkCancelRow(this, layout, ResText(ids::kHelpDots), "::/html/idd_alarm.htm");

  // The boxes follow their state, whatever changed it (a click, a key, an
  // assistive tool's Toggle action).
  FollowBoxState(m_Active, this, [this] { return m_Alarm.AlarmActive != 0; }, [this] { OnActive(); });
  // m_nEvent is -1 without a selected event, so it is tested before it indexes AlarmEvents; the
  // box then counts as clear.
  FollowBoxState(m_EventActive, this, [this] { return m_nEvent >= 0 && m_Alarm.AlarmEvents[m_nEvent] != 0; },
                 [this] { OnAlarmEventActive(); });
  connect(m_Events, &QListWidget::currentRowChanged, this, &CAlarmSettings::OnEventListSelChange);
  connect(m_Events, &QListWidget::itemDoubleClicked, this, &CAlarmSettings::OnEventListDblClk);
  FollowBoxState(m_Manual, this, [this] { return m_Alarm.AlarmResetMode == 0; }, [this] { OnManualReset(); });
  FollowBoxState(m_Automatic, this, [this] { return m_Alarm.AlarmResetMode == 1; }, [this] { OnAutomaticReset(); });
  NameControlsByText(this);

  // The structure is copied whole, so any field not edited here goes back unchanged on OK.
  m_Alarm = g_Parameters.AlarmSettings;
  m_nSeconds = m_Alarm.AlarmResetSeconds;
  m_Seconds->setText(QString::number(m_nSeconds));
  // An active alarm opens with its first event selected, an inactive one with none.
  m_nEvent = m_Alarm.AlarmActive ? 0 : -1;
  Refresh();
}

// Works from m_Alarm and m_nEvent alone, so callers change those first. The conditions given to
// FollowBoxState read the same values and therefore agree with the boxes set here.
void CAlarmSettings::Refresh() {
  const bool on = m_Alarm.AlarmActive != 0;
  if (!on) m_nEvent = -1;
  for (QWidget* w : std::initializer_list<QWidget*>{m_Events, m_EventActive, m_Manual, m_Automatic, m_Seconds})
    w->setEnabled(on);
  m_Active->setChecked(on);
  m_Manual->setChecked(m_Alarm.AlarmResetMode == 0);
  m_Automatic->setChecked(m_Alarm.AlarmResetMode == 1);
  m_EventActive->setChecked(m_nEvent >= 0 && m_Alarm.AlarmEvents[m_nEvent] == 1);
  // Clearing the list and setting the row can emit currentRowChanged, which would re-enter Refresh
  // through OnEventListSelChange. With event 3 selected, the clear would report row -1, m_nEvent
  // would become -1 and the selection would be lost. The block lasts to the end of the method and
  // so covers setCurrentRow too.
  const QSignalBlocker block(m_Events);
  m_Events->clear();
  for (int i = 0; i < kAlarmEventCount; ++i)
    m_Events->addItem(QString(m_Alarm.AlarmEvents[i] ? "* " : "  ") + m_EventNames[static_cast<std::size_t>(i)]);
  m_Events->setCurrentRow(m_nEvent);
}

void CAlarmSettings::OnActive() {
  m_Alarm.AlarmActive = m_Alarm.AlarmActive ? 0 : 1;
  m_nEvent = m_Alarm.AlarmActive ? 0 : -1;
  Refresh();
}

void CAlarmSettings::OnAlarmEventActive() {
  if (m_nEvent >= 0) m_Alarm.AlarmEvents[m_nEvent] = m_Alarm.AlarmEvents[m_nEvent] ? 0 : 1;
  Refresh();
}

void CAlarmSettings::OnEventListSelChange(int index) {
  // Qt reports row -1 when no row is current; it passes through unchanged and means no selection.
  m_nEvent = index < kAlarmEventCount ? index : -1;
  Refresh();
}

void CAlarmSettings::OnEventListDblClk() {
  const int index = m_Events->currentRow();
  // The activation keys of the list end here as well as the double click, so there may be no
  // current row; while the alarm is off the toggle is ignored.
  if (index < 0 || index >= kAlarmEventCount || m_Alarm.AlarmActive == 0) return;
  m_nEvent = index;
  m_Alarm.AlarmEvents[m_nEvent] = m_Alarm.AlarmEvents[m_nEvent] ? 0 : 1;
  Refresh();
}

void CAlarmSettings::OnManualReset() {
  m_Alarm.AlarmResetMode = 0;
  Refresh();
}

void CAlarmSettings::OnAutomaticReset() {
  m_Alarm.AlarmResetMode = 1;
  Refresh();
}

void CAlarmSettings::accept() {
  bool number = false;
  const uint32_t seconds = m_Seconds->text().toUInt(&number);
  if (number) m_nSeconds = seconds;  // otherwise the previous number stays
  // A typed 0 becomes 1. An emptied field does not convert, so a loaded 30 stays 30, while a
  // loaded 0 is still raised to 1.
  if (m_nSeconds == 0) m_nSeconds = 1;
  bool any = false;
  for (uint32_t e : m_Alarm.AlarmEvents) any = any || e != 0;
  // With no event set the alarm is stored as off even if its box is ticked, and the next opening
  // then starts with the list disabled.
  if (!any) m_Alarm.AlarmActive = 0;
  m_Alarm.AlarmResetSeconds = m_nSeconds;
  CommitSettings(SettingsGroup::Alarm, [this](S_PARAMETERS& p) { p.AlarmSettings = m_Alarm; });
  QDialog::accept();
}

bool RunAlarmSettings(QWidget* parent) {
  CAlarmSettings dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vx::ui
