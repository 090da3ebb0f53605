// The bottom row of the settings dialogs: the help button at the left, OK and
// Cancel at the right.
//
// Thread: the GUI thread.
#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace vx::ui {

struct OkCancelButtons {
  QDialogButtonBox* box;  // more buttons go in after Cancel
  QPushButton* ok;
};

// OK and Cancel of the dialog: OK accepts and Cancel rejects it. OK is the
// default button when okDefault.
OkCancelButtons MakeOkCancelButtons(QDialog* dialog, bool okDefault = true);

struct HelpOkCancelRow {
  QPushButton* help;
  QDialogButtonBox* buttons;  // more buttons go in after Cancel
  QPushButton* ok;
};

// Adds the row to layout: OK accepts and Cancel rejects the dialog, the help
// button opens helpTopic ("::/html/idd_snd.htm"). OK is the default button
// when okDefault.
HelpOkCancelRow AddHelpOkCancelRow(QDialog* dialog, QBoxLayout* layout, const QString& helpText, const char* helpTopic,
                                   bool okDefault = true);

}  // namespace vx::ui
