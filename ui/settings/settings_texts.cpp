/*
 * Converts between the texts of the string table or the parameter block and what Qt widgets need,
 * and runs the file choice of the settings dialogs. ChooseFile asks a replaceable chooser if one
 * is set and a modal file dialog otherwise. The chooser is the one piece of shared state here.
 * NameControlsByText works on a finished window, so it is called after the controls exist.
 */
#include "settings/settings_texts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGroupBox>
#include <QWidget>
#include <utility>

#include "core/string_table.h"

namespace vx::ui {

QString FileDialogFilter(std::string_view tableFilter) {
  const QStringList parts = QString::fromUtf8(tableFilter.data(), qsizetype(tableFilter.size())).split('|');
  QStringList filters;
  // Steps over label and pattern pairs. A last label without a pattern is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // The closing "||" splits into empty parts: "A|*.a||" gives "A", "*.a", "", "", and the loop
    // ends at index 2.
    if (parts[i].isEmpty()) break;
    filters << parts[i];  // the label already names its patterns
  }
  return filters.join(";;");
}

QString FileDialogFilterOf(uint32_t tableFilterId) { return FileDialogFilter(vx::ResString(tableFilterId)); }

std::string FileNameComponent(std::string_view path) {
  const auto cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

QString FromStoredText(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// On false, bytes holds just the part before the refused character, so use it only after true.
// "a€" fails at U+20AC and leaves "a".
bool ToStoredText(const QString& text, std::string& bytes) {
  bytes.clear();
  for (const QChar c : text) {
    if (c.unicode() > 0xFF || c.unicode() == 0) return false;
    bytes.push_back(static_cast<char>(c.unicode()));
  }
  return true;
}

namespace {

// Created on first use. An empty function stands for the normal file dialog.
FileChooser& Chooser() {
  static FileChooser chooser;
  return chooser;
}

QString DialogChoice(QWidget* parent, const FileChoice& choice) {
  QFileDialog dialog(parent, choice.caption, choice.proposal, choice.filter);
  dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(choice.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(choice.defaultSuffix);
  if (!choice.proposal.isEmpty()) dialog.selectFile(choice.proposal);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString WithoutMnemonic(QString text) {
  // Parks each "&&" as character 1 so that removing the mnemonics spares it: "A && &B" becomes "A
  // & B".
  text.replace("&&", QString(QChar(1)));
  text.remove('&');
  text.replace(QChar(1), "&");
  return text.trimmed();
}

}  // namespace

QString ChooseFile(QWidget* parent, const FileChoice& choice) {
  return Chooser() ? Chooser()(parent, choice) : DialogChoice(parent, choice);
}

void SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

void NameControlsByText(QWidget* root) {
  // Searches all levels below root. A caption changed later does not update the name set here.
  for (auto* button : root->findChildren<QAbstractButton*>())
    if (button->accessibleName().isEmpty()) button->setAccessibleName(WithoutMnemonic(button->text()));
  for (auto* group : root->findChildren<QGroupBox*>())
    if (group->accessibleName().isEmpty()) group->setAccessibleName(WithoutMnemonic(group->title()));
}

}  // namespace vx::ui
