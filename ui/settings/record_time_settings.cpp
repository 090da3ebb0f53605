/*
 * Lets the user edit a timed recording's switches and its start and end times, and closes with OK
 * only when the enabled times are neither past nor in the wrong order. The caller sets the public
 * members before exec, which copies them into the controls. OK runs accept, which first reads the
 * controls back into the members and into from_ and to_, then checks them against m_tNow. The
 * members are therefore written even when a check keeps the dialog open.
 */
#include "settings/record_time_settings.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLocale>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QShortcut>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/string_table.h"
#include "common/box_follow.h"
#include "common/res_text.h"
#include "settings/settings_texts.h"
#include "common/plain_message_box.h"

namespace vx::ui {

namespace {

// The first three texts are errors that keep the dialog open. kTxtNeither is a warning, after
// which it closes.
constexpr uint32_t kTxtFromExpired = 3264;
constexpr uint32_t kTxtToExpired = 3265;
constexpr uint32_t kTxtFromAfterTo = 3266;
constexpr uint32_t kTxtNeither = 3267;
constexpr uint32_t kTxtError = 175;
constexpr uint32_t kTxtWarning = 182;

// ReadControls composes the times as local time too. Using UTC in only one direction would shift a
// time by the zone's offset on each round trip.
QDateTime Local(int64_t seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }

}  // namespace

CRecordTimeSettings::CRecordTimeSettings(QWidget* parent) : QDialog(parent) {
  setObjectName("recordTimeSettings");
  setWindowTitle(QStringLiteral("Timed Recording"));
  active_ = new QCheckBox(QStringLiteral("Active"), this);
  fromEnabled_ = new QCheckBox(QStringLiteral("Record &from"), this);
  toEnabled_ = new QCheckBox(QStringLiteral("Record &to"), this);
  fromDate_ = new QDateEdit(this);
  fromTime_ = new QTimeEdit(this);
  toDate_ = new QDateEdit(this);
  toTime_ = new QTimeEdit(this);
  for (QDateEdit* d : {fromDate_, toDate_}) {
    d->setCalendarPopup(true);
    // The locale's date, as the status bar shows the times.
    d->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
  }
  for (QTimeEdit* t : {fromTime_, toTime_}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  active_->setObjectName("ctl1266");
  fromEnabled_->setObjectName("ctl1255");
  toEnabled_->setObjectName("ctl1258");
  fromDate_->setObjectName("ctl1253");
  fromTime_->setObjectName("ctl1254");
  toDate_->setObjectName("ctl1256");
  toTime_->setObjectName("ctl1257");
  // The date and time fields are named by the box in front of them.
  fromDate_->setAccessibleName(QStringLiteral("Record from, date"));
  fromTime_->setAccessibleName(QStringLiteral("Record from, time"));
  toDate_->setAccessibleName(QStringLiteral("Record to, date"));
  toTime_->setAccessibleName(QStringLiteral("Record to, time"));
  // The dialog has no Help button: F1 opens its page.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          [] { ShowSettingsHelp("idd_timed_recording.htm"); });

  auto* grid = new QGridLayout;
  grid->addWidget(active_, 0, 0, 1, 3);
  grid->addWidget(fromEnabled_, 1, 0);
  grid->addWidget(fromDate_, 1, 1);
  grid->addWidget(fromTime_, 1, 2);
  grid->addWidget(toEnabled_, 2, 0);
  grid->addWidget(toDate_, 2, 1);
  grid->addWidget(toTime_, 2, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CRecordTimeSettings::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CRecordTimeSettings::reject);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addWidget(buttons);
  // Whatever changed the box (a click, a key, an assistive tool's Toggle).
  connect(active_, &QCheckBox::toggled, this, &CRecordTimeSettings::UpdateEnabling);
}

// The controls are filled here and not in the constructor, because the caller sets the members
// after construction. Opening the dialog with show() would skip this step.
int CRecordTimeSettings::exec() {
  LoadControls();
  return QDialog::exec();
}

void CRecordTimeSettings::LoadControls() {
  // With an empty m_strTitle the title from the constructor stays.
  if (!m_strTitle.isEmpty()) setWindowTitle(m_strTitle);
  active_->setChecked(m_bActive);
  fromEnabled_->setChecked(m_bFromEnabled);
  toEnabled_->setChecked(m_bToEnabled);
  fromDate_->setDate(Local(m_tFromDate).date());
  fromTime_->setTime(Local(m_tFromTime).time());
  toDate_->setDate(Local(m_tToDate).date());
  toTime_->setTime(Local(m_tToTime).time());
  // Needed besides the toggled connection: setChecked emits toggled only on a change. A new box is
  // unchecked, so with m_bActive false nothing is emitted and the fields would stay enabled.
  UpdateEnabling();
}

void CRecordTimeSettings::UpdateEnabling() {
  const bool on = active_->isChecked();
  // The time fields follow the Active box alone, not the from or to box in front of them.
  for (QWidget* w : std::initializer_list<QWidget*>{fromEnabled_, toEnabled_, fromDate_, fromTime_, toDate_, toTime_})
    w->setEnabled(on);
}

void CRecordTimeSettings::ReadControls() {
  m_bActive = active_->isChecked();
  m_bFromEnabled = fromEnabled_->isChecked();
  m_bToEnabled = toEnabled_->isChecked();
  // Rebuilding the time from hour, minute and second drops milliseconds: 12:30:15.400 becomes
  // 12:30:15.
  const QTime fromTime(fromTime_->time().hour(), fromTime_->time().minute(), fromTime_->time().second());
  const QTime toTime(toTime_->time().hour(), toTime_->time().minute(), toTime_->time().second());
  from_ = QDateTime(fromDate_->date(), fromTime, Qt::LocalTime).toSecsSinceEpoch();
  to_ = QDateTime(toDate_->date(), toTime, Qt::LocalTime).toSecsSinceEpoch();
  // Both members of a side get the composed time, so another exec shows the same date and time
  // again.
  m_tFromDate = m_tFromTime = from_;
  m_tToDate = m_tToTime = to_;
}

void CRecordTimeSettings::accept() {
  ReadControls();
  // An inactive recording is accepted with whatever times the fields hold.
  if (!m_bActive) {
    QDialog::accept();
    return;
  }
  // Active without a start or an end is turned into inactive, and the dialog still ends with OK.
  // The caller must look at m_bActive and not only at the result.
  if (!m_bFromEnabled && !m_bToEnabled) {
    ShowPlainMessage(this, QMessageBox::Warning, ResText(kTxtWarning), ResText(kTxtNeither));
    m_bActive = false;
    active_->setChecked(false);
    QDialog::accept();
    return;
  }
  uint32_t error = 0;
  // The first failing check decides the message, and a side whose box is off is not checked. Equal
  // times pass: with m_tNow 1000, a start and end of 1000 are accepted, while a start of 999 gives
  // kTxtFromExpired. m_tNow is not advanced while the dialog is open.
  if (m_bFromEnabled && from_ < m_tNow) error = kTxtFromExpired;
  else if (m_bToEnabled && to_ < m_tNow) error = kTxtToExpired;
  else if (m_bFromEnabled && m_bToEnabled && from_ > to_) error = kTxtFromAfterTo;
  if (error) {
    ShowPlainMessage(this, QMessageBox::Critical, ResText(kTxtError), ResText(error));
    return;  // the dialog stays open
  }
  QDialog::accept();
}

}  // namespace vx::ui
