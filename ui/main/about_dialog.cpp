// The about box.
#include "main/about_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "common/help_window.h"
#include "common/icons.h"
#include "common/res_text.h"
#include "files/record_file.h"
#include "main/static_link.h"

namespace vx::ui {

namespace {

constexpr uint32_t kIdTitle = 20040;            // "Versioninfo"
constexpr uint32_t kIdTitleFile = 190;          // "Info (Simulation file)"
constexpr uint32_t kIdProgramLine = 20041;
constexpr uint32_t kIdLinkText = 20042;

// One line of the form. The member pointer picks the line's text out of AboutTexts, so a new line
// needs a table entry and no code in Build.
struct Row {
  int id;
  const char* label;
  QString AboutTexts::*text;
};

// The order here is the order on screen. The IDs must be unique, because they are the keys of
// edits_ and labels_.
const Row kRows[] = {
    {1044, "Software version:", &AboutTexts::software},
    {1043, "Hardware version:", &AboutTexts::hardware},
    {1042, "Driver version:", &AboutTexts::driver},
    {1050, "FPGA version:", &AboutTexts::fpga},
    {1052, "Firmware version:", &AboutTexts::firmware},
    {1051, "Operating system:", &AboutTexts::system},
    {1045, "Access FPGA/COM:", &AboutTexts::access},
    {1046, "S/N:", &AboutTexts::serial},
    {1049, "Plugin IF version:", &AboutTexts::pluginIf},
    {1047, "Start of recording:", &AboutTexts::start},
    {1048, "End of recording:", &AboutTexts::end},
};

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent, bool simulationFile) : QDialog(parent) {
  const AboutValues values = simulationFile ? FileAboutValues(g_FileInfo.Get()) : OnlineAboutValues();
  Build(values, simulationFile, UsbAdapterOpen());
}

// Shows the values exactly as given and asks neither g_FileInfo nor the adapter.
CAboutDlg::CAboutDlg(const AboutValues& values, bool simulationFile, bool usbDevice, QWidget* parent)
    : QDialog(parent) {
  Build(values, simulationFile, usbDevice);
}

// Runs once, from either constructor. The widgets get the dialog as parent, which deletes them
// with itself, so the pointers kept in link_, edits_ and labels_ are not owned.
void CAboutDlg::Build(const AboutValues& values, bool simulationFile, bool usbDevice) {
  setObjectName(QStringLiteral("aboutDialog"));
  setWindowTitle(simulationFile ? ResText(kIdTitleFile) : ResText(kIdTitle));
  setWindowIcon(Icon(icon::kApplication));
  const AboutTexts texts = FormatAboutTexts(values, simulationFile, usbDevice);

  auto* top = new QHBoxLayout(this);
  top->setContentsMargins(16, 16, 16, 12);
  top->setSpacing(16);
  auto* picture = new QLabel(this);
  picture->setPixmap(Icon(icon::kApplication).pixmap(48, 48));
  picture->setAccessibleName(QStringLiteral("VELMORANTIX"));
  picture->setAlignment(Qt::AlignTop);
  top->addWidget(picture, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  top->addLayout(column, 1);
  auto* line = new QLabel(ResText(kIdProgramLine), this);
  line->setObjectName(QStringLiteral("static1321"));
  // font() gives no way to change the label's font in place: a copy is altered and set back.
  QFont bold = line->font();
  bold.setBold(true);
  line->setFont(bold);
  column->addWidget(line);
  link_ = new CStaticLink(ResText(kIdLinkText), this);
  link_->setObjectName(QStringLiteral("link1245"));
  link_->SetControlId(1245);
  link_->SetLink(QLatin1String(kMakerWebAddress));
  link_->setAccessibleName(ResText(kIdLinkText));
  link_->setToolTip(QLatin1String(kMakerWebAddress));
  column->addWidget(link_);

  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setHorizontalSpacing(10);
  form->setVerticalSpacing(4);
  column->addLayout(form);
  for (const Row& row : kRows) {
    auto* label = new QLabel(QLatin1String(row.label), this);
    // For the row 1046 this reads texts.serial through the member pointer.
    auto* edit = new QLineEdit(texts.*row.text, this);
    edit->setReadOnly(true);
    // Gives names such as "edit1044", by which findChild can reach a field.
    edit->setObjectName(QStringLiteral("edit%1").arg(row.id));
    // Drops the colon for screen readers: "S/N:" becomes "S/N".
    edit->setAccessibleName(QString(QLatin1String(row.label)).remove(QLatin1Char(':')));
    edit->setMinimumWidth(220);
    label->setBuddy(edit);
    form->addRow(label, edit);
    edits_.insert(row.id, edit);
    labels_.insert(row.id, label);
  }
  // Start and end of recording exist in the record-file variant only.
  for (int id : {1047, 1048}) {
    // operator[] on a missing key would insert a null pointer that is then dereferenced, so 1047
    // and 1048 have to stay in kRows.
    edits_[id]->setVisible(simulationFile);
    labels_[id]->setVisible(simulationFile);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // F1: this box's help page.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [] { ShowHelpTopic(QStringLiteral("idd_about.htm")); });
  column->addSpacing(6);
  column->addWidget(buttons);
  // Comes last: the size hint must be taken once all widgets are in and the recording rows are
  // shown or hidden, or the fixed size would not fit the variant.
  setFixedSize(sizeHint());
}

// An ID that is not in the table gives an empty string, the same as an empty field.
QString CAboutDlg::EditText(int controlId) const {
  auto* edit = edits_.value(controlId, nullptr);
  return edit ? edit->text() : QString();
}

// Asks isHidden and not isVisible, because a child of a dialog that is not on screen yet is never
// visible; so the answer holds before show() too.
bool CAboutDlg::EditShown(int controlId) const {
  auto* edit = edits_.value(controlId, nullptr);
  return edit && !edit->isHidden();
}

}  // namespace vx::ui
