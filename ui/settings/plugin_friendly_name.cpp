/*
 * Asks for a plug-in name and keeps the dialog open until there is a usable one. Each change of
 * the text runs UpdateOk, which enables OK by the trimmed name; Cancel and Escape end in the empty
 * reject(), and closing the window is ignored. AskFriendlyName runs the dialog and returns the
 * name as UTF-8.
 */
#include "settings/plugin_friendly_name.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "plugins/plugin_registry.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

enum : uint32_t { kTitle = 30007, kNameLabel = 30008, kOk = 30009, kCancel = 30010 };
constexpr int kTextField = 1240;
constexpr int kNameField = 1241;

// Trailing white space stays. A text of blanks alone becomes empty, which keeps OK disabled.
QString LeftTrimmed(const QString& text) {
  int first = 0;
  while (first < text.size() && text.at(first).isSpace()) ++first;
  return text.mid(first);
}

}  // namespace

CPIFriendlyName::CPIFriendlyName(const QString& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(ResText(kTitle));
  setModal(true);
  m_Text = new QLabel(text, this);
  m_Text->setObjectName(QStringLiteral("ctl%1").arg(kTextField));
  m_Name = new QLineEdit(this);
  m_Name->setObjectName(QStringLiteral("ctl%1").arg(kNameField));
  // This limit counts UTF-16 units, not bytes, so UpdateOk checks the UTF-8 length as well.
  m_Name->setMaxLength(static_cast<int>(kFriendlyNameChars));
  m_Name->setAccessibleName(ResText(kNameLabel));
  m_Text->setBuddy(m_Name);
  auto* buttons = new QDialogButtonBox(this);
  m_Ok = buttons->addButton(ResText(kOk), QDialogButtonBox::AcceptRole);
  auto* cancel = buttons->addButton(ResText(kCancel), QDialogButtonBox::RejectRole);
  m_Ok->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Text);
  layout->addWidget(m_Name);
  layout->addWidget(buttons);
  connect(m_Name, &QLineEdit::textChanged, this, &CPIFriendlyName::UpdateOk);
  connect(m_Ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CPIFriendlyName::reject);
  NameControlsByText(this);
  // The field starts empty without a textChanged signal, so OK has to be disabled by this first
  // call.
  UpdateOk();
}

QString CPIFriendlyName::Name() const { return LeftTrimmed(m_Name->text()); }

void CPIFriendlyName::UpdateOk() {
  // The registry keeps at most 10 bytes.
  const QString name = Name();
  // Six "ä" fit the field's length but take 12 bytes in UTF-8, so OK stays disabled.
  m_Ok->setEnabled(!name.isEmpty() && name.toUtf8().size() <= static_cast<qsizetype>(kFriendlyNameChars));
}

void CPIFriendlyName::reject() {}  // only a name ends the dialog

void CPIFriendlyName::closeEvent(QCloseEvent* event) { event->ignore(); }

std::string AskFriendlyName(const std::string& prompt, QWidget* parent) {
  CPIFriendlyName dialog(QString::fromStdString(prompt), parent);
  // Ended some other way (the application quits): no name, the loader
  // numbers the taken one.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.Name().toStdString();
}

}  // namespace vx::ui
