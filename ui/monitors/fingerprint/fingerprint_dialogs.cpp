/*
 * Builds two dialogs in code, with texts from the string table and a shared kind of OK button. The
 * description dialog copies its edits into members on OK, so its getters give empty strings until
 * then. The information dialog fills its grid once, in the constructor, from the two fingerprint
 * records, and keeps the field widgets in an array by column and field. Text() reads back from
 * those widgets and so returns what is shown.
 */
#include "monitors/fingerprint/fingerprint_dialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "common/help_window.h"
#include "common/icons.h"
#include "common/res_text.h"
#include "core/string_table.h"
#include "monitors/fingerprint/fingerprint_cells.h"
#include "monitors/fingerprint/fingerprint_ids.h"

namespace vx::ui {

namespace {

using ui::ResText;
QString Q(const std::string& s) { return QString::fromStdString(s); }

QPushButton* OkButton(QDialog* dialog) {
  auto* ok = new QPushButton(ResText(fp_ids::kOk), dialog);
  ok->setDefault(true);
  ok->setAccessibleName(ResText(fp_ids::kOk));
  // accept() is virtual, so this also reaches the override in CFingerPrintDesription, which needs
  // no connection of its own.
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  return ok;
}

// Tolerance and time precision are shown only for a fingerprint that has a
// tolerance.
QString NsOrNone(int32_t value, int32_t tolerance) {
  // The tolerance decides, not the value: a precision of 5 with tolerance 0 shows the placeholder,
  // while a precision of 0 with tolerance 10 is shown as a number.
  if (tolerance == 0) return ResText(fp_ids::kNoValue);
  return Q(FormatWithNumber(ResString(fp_ids::kInfoNs), value));
}

}  // namespace

CFingerPrintDesription::CFingerPrintDesription(QWidget* parent) : QDialog(parent) {
  setWindowTitle(ResText(fp_ids::kDescTitle));
  setObjectName(QStringLiteral("FingerPrintDescription"));
  auto* layout = new QVBoxLayout(this);
  auto* locationLabel = new QLabel(ResText(fp_ids::kDescLocation), this);
  locationEdit_ = new QLineEdit(this);
  locationEdit_->setAccessibleName(locationLabel->text());
  // With a buddy set, a mnemonic in the label's text moves the focus to the edit.
  locationLabel->setBuddy(locationEdit_);
  auto* descriptionLabel = new QLabel(ResText(fp_ids::kDescText), this);
  descriptionEdit_ = new QLineEdit(this);
  descriptionEdit_->setAccessibleName(descriptionLabel->text());
  descriptionLabel->setBuddy(descriptionEdit_);
  layout->addWidget(locationLabel);
  layout->addWidget(locationEdit_);
  layout->addWidget(descriptionLabel);
  layout->addWidget(descriptionEdit_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton(this));
  layout->addLayout(buttons);
  // The height comes from the layout's size hint, so this has to follow the adding of the widgets.
  resize(460, sizeHint().height());
}

void CFingerPrintDesription::accept() {
  // Copied before the base call, because QDialog::accept() ends the dialog and emits accepted(),
  // and whoever reacts to that may read the getters.
  description_ = descriptionEdit_->text();
  location_ = locationEdit_->text();
  QDialog::accept();
}

CRefInfoDialog::CRefInfoDialog(const S_FINGERPR_INFO& current, const S_FINGERPR_INFO& reference, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(ResText(fp_ids::kMenuInfo));
  setWindowIcon(ui::ApplicationIcon());
  setObjectName(QStringLiteral("FingerPrintInfo"));
  auto* grid = new QGridLayout;
  // Same order as the Field enum. One index f picks the label, the text and the stored widget, so
  // a new field needs the same place in the enum, here and in texts.
  const uint32_t labels[kFields] = {fp_ids::kInfoDate,     fp_ids::kInfoTolerance, fp_ids::kInfoPrecision,
                                    fp_ids::kInfoBitRate,  fp_ids::kInfoLocation,  fp_ids::kInfoDescription};
  const uint32_t heads[2] = {fp_ids::kInfoCurrent, fp_ids::kInfoReference};
  for (int column = 0; column < 2; ++column) {
    auto* head = new QLabel(ResText(heads[column]), this);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    // Row 0 holds the heads and column 0 the labels, which shifts the fields by one: location (4)
    // of the reference (1) sits at row 5, column 2.
    grid->addWidget(head, 0, column + 1);
  }
  for (int column = 0; column < 2; ++column) {
    const S_FINGERPR_INFO& info = column == 0 ? current : reference;
    const FpDescriptionLines d = SplitFingerPrintDescription(Q(info.Description));
    // The description is always joined from two lines, so its text ends in a line break when line2
    // is empty.
    const QString texts[kFields] = {Q(info.Date),
                                    NsOrNone(info.ToleranceNs, info.ToleranceNs),
                                    NsOrNone(info.PrecisionNs, info.ToleranceNs),
                                    Q(info.BitRate),
                                    Q(info.Location),
                                    d.line1 + QStringLiteral("\n") + d.line2};
    for (int f = 0; f < kFields; ++f) {
      // The label alone would name two fields alike; the column's head in front tells current from
      // reference.
      const QString name = ResText(heads[column]) + QStringLiteral(" ") + ResText(labels[f]);
      QWidget* field = nullptr;
      if (f == kDescription) {
        auto* edit = new QPlainTextEdit(texts[f], this);
        edit->setReadOnly(true);
        // Room for three text lines plus 8 pixels: a line spacing of 16 gives 56.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 8);
        field = edit;
      } else {
        auto* edit = new QLineEdit(texts[f], this);
        edit->setReadOnly(true);
        // A line edit leaves its cursor at the end of the text it is given, and a long text would
        // show its tail; position 0 shows the start.
        edit->setCursorPosition(0);
        field = edit;
      }
      field->setAccessibleName(name);
      fields_[static_cast<std::size_t>(column)][static_cast<std::size_t>(f)] = field;
      grid->addWidget(field, f + 1, column + 1);
    }
  }
  // Aligned to the top so that the description's label stands beside the first line of its taller
  // edit.
  for (int f = 0; f < kFields; ++f) grid->addWidget(new QLabel(ResText(labels[f]), this), f + 1, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton(this));
  layout->addLayout(buttons);
  resize(640, sizeHint().height());
  // F1: the fingerprint window's page, which describes this information.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          [] { ui::ShowHelpTopic(QString::fromLatin1(fp_ids::kHelpTopic)); });
}

QString CRefInfoDialog::Text(int column, Field field) const {
  // kFields is the count of fields and not a field, so it is refused like any index out of range,
  // with an empty text.
  if (column < 0 || column > 1 || field < 0 || field >= kFields) return {};
  QWidget* w = fields_[static_cast<std::size_t>(column)][static_cast<std::size_t>(field)];
  // The description sits in a plain text edit and the other fields in line edits, so both types
  // are tried.
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
  if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return text->toPlainText();
  return {};
}

}  // namespace vx::ui
