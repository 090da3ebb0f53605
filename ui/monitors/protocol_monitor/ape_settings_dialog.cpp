/*
 * Edits the recording and list settings through public members that the controls mirror.
 * FromParameters fills the members from g_Parameters, exec copies them into the controls, and
 * accept reads the boxes back before the dialog ends. The combos work differently: their handlers
 * store the chosen text at once, so a text that matches no entry survives. BufferSize,
 * MaxViewElements and Interval then parse numbers from those texts. Nothing here writes to
 * g_Parameters; that is left to the caller.
 */
#include "monitors/protocol_monitor/ape_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/parameters.h"
#include "common/help_window.h"
#include "common/res_text.h"
#include "monitors/protocol_monitor/ape_string_ids.h"
#include "common/box_follow.h"

namespace vx::ui {

namespace {

using ui::ResText;

constexpr uint32_t kBufferSizes[] = {20000, 50000, 100000, 200000, 500000, 1000000, 2000000, 5000000, 10000000};
// Contains every value of kBufferSizes. A buffer size added there needs an entry here too, or the
// view combo goes blank when it follows the buffer size.
constexpr uint32_t kMaxViews[] = {100,    200,    500,     1000,    2000,    5000,    10000,   20000,
                                  50000,  100000, 200000,  500000,  1000000, 2000000, 5000000, 10000000};
// Seconds. They are listed as "5 s", and FromParameters has to build the same form for Select to
// find the entry.
constexpr uint32_t kIntervals[] = {5, 10, 20, 30, 60, 300};

// The form rows hold layouts, so their labels have no buddy; the accessible name identifies the
// combo instead.
QComboBox* Combo(uint32_t name, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setAccessibleName(ResText(name));
  return c;
}

// Selects the entry with the text, or none (the member keeps the text).
void Select(QComboBox* c, const QString& text) { c->setCurrentIndex(c->findText(text)); }

// "%lu" / "%u": the leading decimal digits (0 without any).
uint32_t LeadingNumber(const QString& text) {
  // 64 bits leave room for one more digit on a value already at the 32-bit limit.
  uint64_t v = 0;
  for (QChar ch : text) {
    // Stops at the first other character: "30 s" gives 3, then 30, and ends at the blank. A
    // leading blank would give 0, which is why the callers trim.
    if (!ch.isDigit()) break;
    // Limits at each digit, so "99999999999" ends at 4294967295 instead of wrapping.
    v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(ch.digitValue()), UINT32_MAX);
  }
  return static_cast<uint32_t>(v);
}

}  // namespace

// Leaves the controls unfilled, because the caller sets the members only after construction.
CAPERecBufProperties::CAPERecBufProperties(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ApeSettings"));
  setWindowTitle(ResText(ape_ids::kSettingsTitle));

  bufferSize_ = Combo(ape_ids::kSettingsBufferSize, this);
  for (uint32_t v : kBufferSizes) bufferSize_->addItem(QString::number(v));
  maxView_ = Combo(ape_ids::kSettingsMaxView, this);
  for (uint32_t v : kMaxViews) maxView_->addItem(QString::number(v));
  interval_ = Combo(ape_ids::kSettingsUpdate, this);
  for (uint32_t v : kIntervals) interval_->addItem(QStringLiteral("%1 s").arg(v));
  ui::SetControlId(maxView_, 1203);
  ui::SetControlId(bufferSize_, 1204);
  ui::SetControlId(interval_, 1205);
  sameAs_ = new QCheckBox(ResText(ape_ids::kSettingsSameAsBuffer), this);
  ui::SetControlId(sameAs_, 1230);
  // The two buttons share the dialog as parent and so exclude each other without a button group.
  timed_ = new QRadioButton(ResText(ape_ids::kSettingsTimed), this);
  manually_ = new QRadioButton(ResText(ape_ids::kSettingsManually), this);
  ui::SetControlId(timed_, 1207);
  ui::SetControlId(manually_, 1206);
  timestamp_ = new QCheckBox(ResText(ape_ids::kSettingsTimestamp), this);
  timediff_ = new QCheckBox(ResText(ape_ids::kSettingsTimediff), this);
  withDate_ = new QCheckBox(ResText(ape_ids::kSettingsWithDate), this);
  ui::SetControlId(timestamp_, 1201);
  ui::SetControlId(timediff_, 1202);
  ui::SetControlId(withDate_, 1208);
  follows_ = new QCheckBox(ResText(ape_ids::kSettingsFollowsConnect), this);
  ui::SetControlId(follows_, 1296);

  auto* form = new QFormLayout;
  auto* bufferRow = new QHBoxLayout;
  bufferRow->addWidget(bufferSize_);
  note_ = new QLabel(ResText(ape_ids::kSettingsRestartNote), this);
  note_->setObjectName(QStringLiteral("BufferSizeNote"));
  note_->setWordWrap(true);
  bufferRow->addWidget(note_, 1);
  form->addRow(ResText(ape_ids::kSettingsBufferSize), bufferRow);
  auto* viewRow = new QHBoxLayout;
  viewRow->addWidget(maxView_);
  viewRow->addWidget(sameAs_, 1);
  form->addRow(ResText(ape_ids::kSettingsMaxView), viewRow);
  auto* updateRow = new QHBoxLayout;
  updateRow->addWidget(timed_);
  updateRow->addWidget(interval_);
  updateRow->addWidget(manually_);
  updateRow->addStretch(1);
  form->addRow(ResText(ape_ids::kSettingsUpdate), updateRow);

  auto* columns = new QGroupBox(ResText(ape_ids::kSettingsColumns), this);
  auto* colLay = new QHBoxLayout(columns);
  colLay->addWidget(timestamp_);
  colLay->addWidget(withDate_);
  colLay->addWidget(timediff_);
  colLay->addStretch(1);

  auto* ok = new QPushButton(ResText(ape_ids::kSettingsOk), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(ResText(ape_ids::kSettingsCancel), this);
  auto* help = new QPushButton(ResText(ape_ids::kSettingsHelp), this);
  ui::SetControlId(help, 1101);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  buttons->addWidget(ui::MakeWhatsThisButton(this));

  auto* lay = new QVBoxLayout(this);
  lay->addLayout(form);
  lay->addWidget(columns);
  lay->addWidget(follows_);
  lay->addLayout(buttons);
  ui::InstallContextHelp(this);
  ui::AddHelpKey(this, QStringLiteral("::/html/idd_pm_ll_prop.htm"));

  // accept is virtual, so this reaches the override that reads the boxes first.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Cancelling doesn't restore the members, which the handlers below may have changed already. The
  // caller must use them only after an accepted exec.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [] { ui::ShowHelpTopic(QStringLiteral("::/html/idd_pm_ll_prop.htm")); });
  // activated comes from a user's choice, not from setCurrentIndex. A stored 30000, which isn't
  // listed, shows as no selection but stays in the member.
  connect(maxView_, &QComboBox::activated, this, [this](int i) { m_strMaxViewElements = maxView_->itemText(i); });
  connect(interval_, &QComboBox::activated, this, [this](int i) { m_strInterval = interval_->itemText(i); });
  // With "same as buffer size" the view size follows the buffer size.
  auto followBufferSize = [this] {
    // The tick may be what just changed, so the flags are refreshed before one is tested.
    ReadControls();
    if (m_bSameAsBufferSize) {
      Select(maxView_, m_strBufferSize);
      // Select raises no activated signal, so the member has to be set here as well. Clearing the
      // tick later doesn't bring back the earlier view size: with buffer 50000 and view 1000, the
      // view stays at 50000.
      m_strMaxViewElements = m_strBufferSize;
    }
  };
  connect(bufferSize_, &QComboBox::activated, this, [this, followBufferSize](int i) {
    // Has to come first, since followBufferSize copies this member.
    m_strBufferSize = bufferSize_->itemText(i);
    followBufferSize();
  });
  // The boxes follow their state, whatever changed it (a click, a key, an
  // assistive tool's Toggle action); filling them from the settings changes
  // nothing.
  ui::FollowBoxState(timed_, this, [this] { return m_bTimed; }, [this] { m_bTimed = true; });
  // Both buttons stand for the single flag m_bTimed, this one for its negation.
  ui::FollowBoxState(manually_, this, [this] { return !m_bTimed; }, [this] { m_bTimed = false; });
  ui::FollowBoxState(timestamp_, this, [this] { return m_bTimestamp; }, [this] {
    ReadControls();
    withDate_->setEnabled(m_bTimestamp);
  });
  ui::FollowBoxState(sameAs_, this, [this] { return m_bSameAsBufferSize; }, [this, followBufferSize] {
    followBufferSize();
    maxView_->setEnabled(!m_bSameAsBufferSize);
  });
}

void CAPERecBufProperties::FromParameters() {
  const S_PARAMETERS& p = g_Parameters;
  m_strMaxViewElements = QString::number(p.ApeMaxViewElements);
  m_strBufferSize = QString::number(p.ApeBufferSize);
  // The same "%1 s" form as the list entries, so that 20 finds "20 s".
  m_strInterval = QStringLiteral("%1 s").arg(p.ApeUpdateInterval);
  m_bTimediff = p.ApeShowTimeDiff != 0;
  m_bTimestamp = p.ApeShowTimestamp != 0;
  m_bWithDate = p.ApeTimestampWithDate != 0;
  m_bSameAsBufferSize = p.ApeMaxViewIsBufferSize != 0;
  m_bFollowsConnect = p.RecordingFollowsConnect != 0;
  m_bTimed = p.ApeTimedUpdate != 0;
}

uint32_t CAPERecBufProperties::BufferSize() const { return LeadingNumber(m_strBufferSize.trimmed()); }

// With the flag set the view text is ignored, even if the two settings differed when they were
// loaded.
uint32_t CAPERecBufProperties::MaxViewElements() const {
  return m_bSameAsBufferSize ? BufferSize() : LeadingNumber(m_strMaxViewElements.trimmed());
}

uint16_t CAPERecBufProperties::Interval() const {
  // Limits before narrowing: 70000 becomes 65535, where a bare cast would give 4464.
  return static_cast<uint16_t>(std::min<uint32_t>(LeadingNumber(m_strInterval.trimmed()), UINT16_MAX));
}

void CAPERecBufProperties::SetBufferSizeAtOnce(bool atOnce) {
  note_->setText(ResText(atOnce ? ape_ids::kSettingsAtOnceNote : ape_ids::kSettingsRestartNote));
}

QString CAPERecBufProperties::BufferSizeNote() const { return note_->text(); }

// Members set before this call reach the controls here. Opening the dialog with show() or open()
// would skip that step.
int CAPERecBufProperties::exec() {
  LoadControls();
  return QDialog::exec();
}

void CAPERecBufProperties::accept() {
  // Must precede QDialog::accept, which ends exec and returns control to the caller.
  ReadControls();
  QDialog::accept();
}

void CAPERecBufProperties::LoadControls() {
  Select(maxView_, m_strMaxViewElements);
  Select(bufferSize_, m_strBufferSize);
  Select(interval_, m_strInterval);
  timediff_->setChecked(m_bTimediff);
  timestamp_->setChecked(m_bTimestamp);
  withDate_->setChecked(m_bWithDate);
  sameAs_->setChecked(m_bSameAsBufferSize);
  follows_->setChecked(m_bFollowsConnect);
  timed_->setChecked(m_bTimed);
  // Qt ignores unchecking the active button of an exclusive pair, so with m_bTimed false it is
  // this line that clears timed_.
  manually_->setChecked(!m_bTimed);
  // Set directly, because a box that already had the right state emits no toggle.
  withDate_->setEnabled(m_bTimestamp);
  maxView_->setEnabled(!m_bSameAsBufferSize);
}

// Leaves out the combos: reading one without a selection would replace a kept, unlisted value with
// an empty text.
void CAPERecBufProperties::ReadControls() {
  m_bTimediff = timediff_->isChecked();
  m_bTimestamp = timestamp_->isChecked();
  m_bWithDate = withDate_->isChecked();
  m_bSameAsBufferSize = sameAs_->isChecked();
  m_bFollowsConnect = follows_->isChecked();
  m_bTimed = timed_->isChecked();
}

}  // namespace vx::ui
