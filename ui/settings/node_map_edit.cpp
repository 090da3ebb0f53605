/*
 * Lets the user edit one node description and closes with OK only when the text passes
 * IsNodeDescription. The validator limits typing to the same character set, and accept() makes the
 * final check.
 */
#include "settings/node_map_edit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "settings/help_ok_cancel_row.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"
#include "common/plain_message_box.h"

namespace vx::ui {

namespace {

// Written for use inside the brackets of a regular expression: the backslash makes the last hyphen
// a plain character instead of a range.
const QString& DescriptionSet() {
  static const QString set = QString::fromUtf8("0-9a-zA-Z\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc\u00df_,.;:!$&/*+#()%\u00a7{}'@\\-");
  return set;
}

}  // namespace

bool IsNodeDescription(const QString& text) {
  static const QRegularExpression pattern(QString("^[%1]{1,8}$").arg(DescriptionSet()));
  return pattern.match(text).hasMatch();
}

NodeMapEdit::NodeMapEdit(const QString& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(ResText(ids::kNodeDescriptorTitle));
  m_Edit = new QLineEdit(text, this);
  m_Edit->setMaxLength(8);
  // Unlike IsNodeDescription this pattern also admits an empty text, so the field can be cleared
  // while typing.
  m_Edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QString("[%1]{0,8}").arg(DescriptionSet())), m_Edit));
  m_Edit->setAccessibleName(ResText(ids::kDescription));
  m_Edit->selectAll();
  auto* hint = new QLabel(ResText(ids::kMax8Characters), this);
  hint->setBuddy(m_Edit);
  QDialogButtonBox* buttons = MakeOkCancelButtons(this).box;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Edit);
  layout->addWidget(hint);
  layout->addWidget(buttons);
  NameControlsByText(this);
}

QString NodeMapEdit::Text() const { return m_Edit->text(); }

// An empty text, for example, gets the warning and the dialog stays open with the input kept.
void NodeMapEdit::accept() {
  if (!IsNodeDescription(Text())) {
    ShowPlainMessage(this, QMessageBox::Warning, ResText(ids::kWarningCaption), ResText(ids::kBadDescription));
    return;
  }
  QDialog::accept();
}

}  // namespace vx::ui
