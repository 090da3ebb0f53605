/*
 * Edits the log settings in a modal dialog and writes them back on OK. FillLogProperties copies
 * the parameters into the dialog's members, UpdateData moves values between members and controls,
 * and TakeOverLogProperties commits the members after accept has read the controls. The file
 * button is the exception to this path, as it commits the chosen name directly. EditLogSettings
 * runs the steps in the order they need.
 */
#include "settings/log_properties.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/parameters.h"
#include "files/log_store.h"
#include "common/res_text.h"
#include "common/plain_message_box.h"
#include "settings/settings_changes.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

constexpr uint32_t kLogFilterId = 230;
constexpr uint32_t kFileNameNotStoredId = 27025;
constexpr uint32_t kWarningId = 182;
// Limits the characters in the edit field and also the bytes of the stored name.
constexpr int kMaxFileName = 511;

}  // namespace

CLogProperties::CLogProperties(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("logProperties"));
  setWindowTitle(QStringLiteral("Log Settings"));
  active_ = new QCheckBox(QStringLiteral("Log active"), this);
  fileName_ = new QLineEdit(this);
  fileName_->setMaxLength(kMaxFileName);
  fileName_->setAccessibleName(QStringLiteral("Log file name"));
  file_ = new QPushButton(QStringLiteral("File..."), this);
  clearAtStart_ = new QCheckBox(QStringLiteral("Clear log file at program startup"), this);
  clearOnConnect_ = new QCheckBox(QStringLiteral("Clear logfile every time when connecting"), this);
  infos_ = new QCheckBox(QStringLiteral("Informations"), this);
  warnings_ = new QCheckBox(QStringLiteral("Warnings"), this);
  errors_ = new QCheckBox(QStringLiteral("Errors"), this);
  fatal_ = new QCheckBox(QStringLiteral("Fatal Errors"), this);
  active_->setObjectName(QStringLiteral("ctl1134"));
  fileName_->setObjectName(QStringLiteral("ctl1135"));
  file_->setObjectName(QStringLiteral("ctl1136"));
  clearAtStart_->setObjectName(QStringLiteral("ctl1139"));
  clearOnConnect_->setObjectName(QStringLiteral("ctl1140"));
  infos_->setObjectName(QStringLiteral("ctl1141"));
  warnings_->setObjectName(QStringLiteral("ctl1142"));
  errors_->setObjectName(QStringLiteral("ctl1143"));
  fatal_->setObjectName(QStringLiteral("ctl1144"));

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(fileName_, 1);
  fileRow->addWidget(file_);
  auto* classes = new QGroupBox(QStringLiteral("Log classes"), this);
  auto* grid = new QGridLayout(classes);
  grid->addWidget(infos_, 0, 0);
  grid->addWidget(warnings_, 0, 1);
  grid->addWidget(errors_, 1, 0);
  grid->addWidget(fatal_, 1, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("ctl1145"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CLogProperties::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CLogProperties::reject);
  connect(help, &QPushButton::clicked, this, [] { ShowSettingsHelp("::/html/idd_logprop.htm"); });
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, help, &QPushButton::click);
  auto* top = new QVBoxLayout(this);
  top->addWidget(active_);
  top->addLayout(fileRow);
  top->addWidget(clearAtStart_);
  top->addWidget(clearOnConnect_);
  top->addWidget(classes);
  top->addWidget(buttons);
  // Whatever changed the box (a click, a key, an assistive tool's Toggle):
  // the other controls follow its state. Only the box is read: a refresh
  // that sets it must not take the other controls' values half-written.
  connect(active_, &QCheckBox::toggled, this, [this](bool on) {
    m_bActive = on;
    for (QWidget* w : std::initializer_list<QWidget*>{fileName_, file_, clearAtStart_, clearOnConnect_, infos_,
                                                      warnings_, errors_, fatal_})
      w->setEnabled(on);
  });
  connect(file_, &QPushButton::clicked, this, &CLogProperties::OnFile);
  NameControlsByText(this);
}

// The index is the bit position in LogClasses: bit 2, value 4, is the errors box. Other indexes
// give null.
QCheckBox* CLogProperties::ClassBox(int bit) const {
  switch (bit) {
    case 0: return infos_;
    case 1: return warnings_;
    case 2: return errors_;
    case 3: return fatal_;
    default: return nullptr;
  }
}

// With save true the controls are read into the members, otherwise the members are written to the
// controls. Code that changes a member must write it out before the next read, or the old control
// value overwrites it.
void CLogProperties::UpdateData(bool save) {
  if (save) {
    m_strFileName = fileName_->text();
    m_bActive = active_->isChecked();
    m_bClearAtStart = clearAtStart_->isChecked();
    m_bClearOnConnect = clearOnConnect_->isChecked();
    m_bErrors = errors_->isChecked();
    m_bFatalErrors = fatal_->isChecked();
    m_bInformations = infos_->isChecked();
    m_bWarnings = warnings_->isChecked();
    return;
  }
  fileName_->setText(m_strFileName);
  active_->setChecked(m_bActive);
  clearAtStart_->setChecked(m_bClearAtStart);
  clearOnConnect_->setChecked(m_bClearOnConnect);
  errors_->setChecked(m_bErrors);
  fatal_->setChecked(m_bFatalErrors);
  infos_->setChecked(m_bInformations);
  warnings_->setChecked(m_bWarnings);
  // setChecked emits toggled only when the state really changes. This call sets the enabling also
  // when the box already had the right state, as on a first fill with logging off.
  OnLogActive();
}

// Reads all controls, not just the box, so it must not run while UpdateData is still writing them.
void CLogProperties::OnLogActive() {
  UpdateData(true);
  for (QWidget* w : std::initializer_list<QWidget*>{fileName_, file_, clearAtStart_, clearOnConnect_, infos_,
                                                    warnings_, errors_, fatal_})
    w->setEnabled(m_bActive);
}

void CLogProperties::OnFile() {
  // What the user has ticked so far survives the values written back below.
  UpdateData(true);
  FileChoice choice;
  choice.caption = QStringLiteral("File...");
  choice.defaultSuffix = QStringLiteral("qal");
  choice.filter = FileDialogFilterOf(kLogFilterId);
  const QString path = ChooseFile(this, choice);
  // An empty path means that the file dialog was cancelled; the name then stays as it was.
  if (!path.isEmpty()) {
    std::string bytes;
    // Both lengths are checked because the stored form can differ in length from the text. A name
    // that fails is reported and the earlier one stays, in the parameters and in the field.
    if (path.size() <= kMaxFileName && ToStoredText(path, bytes) && bytes.size() <= kMaxFileName) {
      // The chosen file is the log's file at once, also when the dialog is
      // cancelled afterwards; the other values wait for OK.
      CommitSettings(SettingsGroup::Log, [&bytes](S_PARAMETERS& p) { SetParamText(p.LogFileName, bytes); });
      m_strFileName = path;
    } else {
      ShowPlainMessage(this, QMessageBox::Warning, ResText(kWarningId), ResText(kFileNameNotStoredId));
    }
  }
  // Shows the new name, or puts back the values read at the start when nothing was chosen.
  UpdateData(false);
}

void CLogProperties::accept() {
  // TakeOverLogProperties reads the members, not the controls, so they must be current before the
  // dialog ends.
  UpdateData(true);
  QDialog::accept();
}

void FillLogProperties(CLogProperties& dlg) {
  dlg.m_bActive = g_Parameters.LogActive != 0;
  dlg.m_bClearAtStart = g_Parameters.LogClearAtStart != 0;
  dlg.m_bClearOnConnect = g_Parameters.LogClearOnConnect != 0;
  dlg.m_strFileName = FromStoredText(ParamText(g_Parameters.LogFileName));
  // One bit for each class: a value of 5 ticks informations and errors.
  dlg.m_bInformations = g_Parameters.LogClasses & 1;
  dlg.m_bWarnings = g_Parameters.LogClasses & 2;
  dlg.m_bErrors = g_Parameters.LogClasses & 4;
  dlg.m_bFatalErrors = g_Parameters.LogClasses & 8;
  // The members alone change nothing on screen; this brings them into the controls.
  dlg.UpdateData(false);
}

// Returns false when the file name cannot be stored. The other settings are committed even then,
// and the stored name stays.
bool TakeOverLogProperties(const CLogProperties& dlg) {
  std::string bytes;
  const bool nameOk = ToStoredText(dlg.m_strFileName, bytes) && bytes.size() <= kMaxFileName;
  // The classes are the lower 16 bits; the upper half stays as it was.
  const uint32_t classes = (dlg.m_bInformations ? 1u : 0u) | (dlg.m_bWarnings ? 2u : 0u) |
                           (dlg.m_bErrors ? 4u : 0u) | (dlg.m_bFatalErrors ? 8u : 0u);
  CommitSettings(SettingsGroup::Log, [&](S_PARAMETERS& p) {
    if (nameOk) SetParamText(p.LogFileName, bytes);
    p.LogActive = dlg.m_bActive ? 1 : 0;
    p.LogClearAtStart = dlg.m_bClearAtStart ? 1 : 0;
    p.LogClearOnConnect = dlg.m_bClearOnConnect ? 1 : 0;
    // With a stored value of 0x00010003 and only errors and fatal errors ticked, classes is 0xC
    // and the result is 0x0001000C. Bits 4 to 15 are written as zero.
    p.LogClasses = (p.LogClasses & 0xFFFF'0000u) | classes;
  });
  // Logging switched off: the log file is closed now (the commands that
  // change settings are open only while no run writes it).
  if (!dlg.m_bActive && g_Log.IsOpen()) g_Log.Close();
  return nameOk;
}

// Returns true when the dialog ended with OK, also if the name was refused with a warning. False
// means cancelled, yet a file chosen with the file button is already stored by then.
bool EditLogSettings(QWidget* parent) {
  CLogProperties dlg(parent);
  FillLogProperties(dlg);
  if (dlg.exec() != QDialog::Accepted) return false;
  if (!TakeOverLogProperties(dlg))
    ShowPlainMessage(parent, QMessageBox::Warning, ResText(kWarningId), ResText(kFileNameNotStoredId));
  return true;
}

}  // namespace vx::ui
