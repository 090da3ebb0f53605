// Texts, file names and file choice shared by the settings dialogs.
//
// Thread: the GUI thread.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/res_text.h"

class QWidget;

namespace vx::ui {

// A table filter ("Nodemaps (*.qan)|*.qan|All files (*.*)|*.*||") as a file
// dialog filter ("Nodemaps (*.qan);;All files (*.*)").
QString FileDialogFilter(std::string_view tableFilter);
QString FileDialogFilterOf(uint32_t tableFilterId);

// The file name of a stored path: the part after its last "/" or "\".
std::string FileNameComponent(std::string_view path);

// Stored text (Windows-1252 bytes as far as this program writes them) for a
// widget, and back. ToStoredText gives false for text without such a form.
QString FromStoredText(std::string_view bytes);
bool ToStoredText(const QString& text, std::string& bytes);

// The file choice of the settings dialogs: an open or save dialog with a
// default extension, a proposed path and a table filter. Returns the chosen
// path, or an empty string. Replaceable (tests).
struct FileChoice {
  bool save = false;
  QString caption;
  QString proposal;        // path or name offered
  QString defaultSuffix;   // without the dot
  QString filter;          // file dialog filter
};
using FileChooser = std::function<QString(QWidget* parent, const FileChoice& choice)>;
QString ChooseFile(QWidget* parent, const FileChoice& choice);
void SetFileChooser(FileChooser chooser);  // an empty one restores the file dialog

// Gives every button, check box and group box below root that has no
// accessible name its text without the mnemonic "&".
void NameControlsByText(QWidget* root);

// Registers the settings dialogs' help pages (":/help/idd_snd.htm", ...).
void InitSettingsHelp();
// Opens a help topic ("::/html/idd_snd.htm") in the help window.
void ShowSettingsHelp(const char* topic);

}  // namespace vx::ui
