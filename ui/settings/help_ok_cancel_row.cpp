/*
 * Builds the OK and Cancel buttons of a dialog and, around them, its bottom row with a help
 * button. The row function gets its buttons from the other one, and both hand back pointers so
 * that a dialog can add buttons of its own.
 */
#include "settings/help_ok_cancel_row.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QShortcut>

#include "settings/settings_ids.h"
#include "settings/settings_texts.h"

namespace vx::ui {

OkCancelButtons MakeOkCancelButtons(QDialog* dialog, bool okDefault) {
  auto* buttons = new QDialogButtonBox(dialog);
  auto* ok = buttons->addButton(ResText(ids::kOk), QDialogButtonBox::AcceptRole);
  buttons->addButton(ResText(ids::kCancel), QDialogButtonBox::RejectRole);
  if (okDefault) ok->setDefault(true);
  // accept and reject are virtual, so a dialog that overrides accept has its own version run on
  // OK.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return {buttons, ok};
}

HelpOkCancelRow AddHelpOkCancelRow(QDialog* dialog, QBoxLayout* layout, const QString& helpText, const char* helpTopic,
                                   bool okDefault) {
  auto* help = new QPushButton(helpText, dialog);
  const auto [buttons, ok] = MakeOkCancelButtons(dialog, okDefault);
  auto* bottom = new QHBoxLayout;
  // The help button stays outside the button box, which orders its buttons by platform style; here
  // it keeps the left edge.
  bottom->addWidget(help);
  bottom->addStretch();
  bottom->addWidget(buttons);
  layout->addLayout(bottom);
  // The lambda keeps only the pointer, so the text of helpTopic must outlive the dialog, as a
  // string literal does.
  QObject::connect(help, &QPushButton::clicked, dialog, [helpTopic] { ShowSettingsHelp(helpTopic); });
  // F1 is the help button.
  QObject::connect(new QShortcut(QKeySequence(Qt::Key_F1), dialog), &QShortcut::activated, help, &QPushButton::click);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return {help, buttons, ok};
}

}  // namespace vx::ui
