/*
 * Builds the search form, fills it from a set of criteria and turns the controls back into a new
 * set on each press of the search button. A kind is one number throughout: the index in
 * kKindButtons, the button group ID, the index in kinds_ and the value of the criteria's kind. The
 * constructor creates the edits with their text, then Load sets the boxes and radio buttons, and
 * only then are the signals connected. Criteria() reads the controls without checking the texts.
 */
#include "monitors/protocol_monitor/ape_search_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/help_window.h"
#include "common/res_text.h"
#include "monitors/protocol_monitor/ape_string_ids.h"

namespace vx::ui {

namespace {

using ui::ResText;

// Kind radio buttons: text and control ID, in tab order.
struct KindButton {
  uint32_t text;
  int control;
};
// The position in this table is the kind, so the order has to match the kSearch... indices used on
// kinds_. The control IDs have gaps (1089 is followed by 1091, 1093 by 1146) and can't be computed
// from the kind.
constexpr KindButton kKindButtons[kSearchKindCount] = {
    {ape_ids::kSearchKindPac, 1084},     {ape_ids::kSearchKindAck, 1085},     {ape_ids::kSearchKindFbe, 1086},
    {ape_ids::kSearchKindNak, 1087},     {ape_ids::kSearchKindItt, 1088},     {ape_ids::kSearchKindUnknown, 1089},
    {ape_ids::kSearchKindRecon, 1091},   {ape_ids::kSearchKindExtin, 1092},   {ape_ids::kSearchKindAle, 1093},
    {ape_ids::kSearchKindTimeout, 1146}, {ape_ids::kSearchKindDid, 1148},
};

QLineEdit* Edit(const std::string& text, int control, uint32_t name, QWidget* parent) {
  auto* e = new QLineEdit(QString::fromStdString(text), parent);
  e->setAccessibleName(ResText(name));
  // QLineEdit cuts text that is already too long, so a criterion of 300 characters is shown, and
  // later handed back, with its first 253.
  e->setMaxLength(253);
  ui::SetControlId(e, control);
  return e;
}

}  // namespace

CAPESearch::CAPESearch(const ApeSearchCriteria& c, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ApeSearch"));
  setWindowTitle(ResText(ape_ids::kSearchTitle));
  // Closing or cancelling deletes the dialog. It therefore has to be created with new, and a
  // pointer kept elsewhere dangles afterwards unless its holder watches for the destruction.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);

  auto* kindBox = new QGroupBox(ResText(ape_ids::kSearchFor), this);
  auto* kindLay = new QGridLayout(kindBox);
  auto* kindGroup = new QButtonGroup(this);
  for (int k = 0; k < kSearchKindCount; ++k) {
    auto* b = new QRadioButton(ResText(kKindButtons[k].text), kindBox);
    ui::SetControlId(b, kKindButtons[k].control);
    kindGroup->addButton(b, k);
    kinds_[static_cast<std::size_t>(k)] = b;
  }
  timeout_ = new QCheckBox(ResText(ape_ids::kSearchAboveTimeout), kindBox);
  ui::SetControlId(timeout_, 1090);
  crc_ = new QCheckBox(ResText(ape_ids::kCrcError), kindBox);
  ui::SetControlId(crc_, 1132);
  incomplete_ = new QCheckBox(ResText(ape_ids::kIncomplete), kindBox);
  ui::SetControlId(incomplete_, 1147);
  sid_ = Edit(c.sid, 1124, ape_ids::kSearchSidName, kindBox);
  pacDid_ = Edit(c.pacDid, 1125, ape_ids::kSearchPacDidName, kindBox);
  fbeDid_ = Edit(c.fbeDid, 1126, ape_ids::kSearchFbeDidName, kindBox);
  ittDid_ = Edit(c.ittDid, 1127, ape_ids::kSearchIttDidName, kindBox);
  data_ = Edit(c.data, 1267, ape_ids::kSearchDataName, kindBox);
  position_ = Edit(c.position, 1268, ape_ids::kSearchPositionName, kindBox);

  // The buddy lets a mnemonic in the label's text move the focus to the field.
  auto label = [kindBox](uint32_t id, QWidget* buddy) {
    auto* l = new QLabel(ResText(id), kindBox);
    l->setBuddy(buddy);
    return l;
  };
  // PAC with its conditions on two rows, then one row per further kind.
  int row = 0;
  kindLay->addWidget(kinds_[kSearchPac], row, 0);
  kindLay->addWidget(label(ape_ids::kSearchSid, sid_), row, 1);
  kindLay->addWidget(sid_, row, 2);
  kindLay->addWidget(label(ape_ids::kSearchDid, pacDid_), row, 3);
  kindLay->addWidget(pacDid_, row, 4);
  kindLay->addWidget(crc_, row, 5);
  kindLay->addWidget(incomplete_, row, 6);
  ++row;
  kindLay->addWidget(label(ape_ids::kSearchData, data_), row, 1);
  kindLay->addWidget(data_, row, 2, 1, 3);
  kindLay->addWidget(label(ape_ids::kSearchPosition, position_), row, 5);
  kindLay->addWidget(position_, row, 6);
  ++row;
  kindLay->addWidget(kinds_[kSearchAck], row++, 0);
  kindLay->addWidget(kinds_[kSearchFbe], row, 0);
  kindLay->addWidget(label(ape_ids::kSearchDid, fbeDid_), row, 3);
  kindLay->addWidget(fbeDid_, row++, 4);
  kindLay->addWidget(kinds_[kSearchNak], row++, 0);
  kindLay->addWidget(kinds_[kSearchItt], row, 0);
  kindLay->addWidget(label(ape_ids::kSearchDid, ittDid_), row, 3);
  kindLay->addWidget(ittDid_, row++, 4);
  // These kinds have no fields of their own, so their buttons span all seven columns.
  for (int k : {kSearchUnknown, kSearchRecon, kSearchExtin, kSearchAlertBurstError, kSearchTimeoutError,
                kSearchDidError})
    kindLay->addWidget(kinds_[static_cast<std::size_t>(k)], row++, 0, 1, 7);
  kindLay->addWidget(timeout_, row++, 0, 1, 7);

  // The direction buttons exclude each other through their shared parent, dirBox; a direction
  // button placed in kindBox would not belong to this pair.
  auto* dirBox = new QGroupBox(ResText(ape_ids::kSearchDirection), this);
  auto* dirLay = new QHBoxLayout(dirBox);
  forward_ = new QRadioButton(ResText(ape_ids::kSearchForward), dirBox);
  backward_ = new QRadioButton(ResText(ape_ids::kSearchBackward), dirBox);
  ui::SetControlId(forward_, 1122);
  ui::SetControlId(backward_, 1123);
  dirLay->addWidget(forward_);
  dirLay->addWidget(backward_);
  dirLay->addStretch(1);

  search_ = new QPushButton(ResText(ape_ids::kSearchButton), this);
  search_->setDefault(true);
  ui::SetControlId(search_, 1229);
  auto* cancel = new QPushButton(ResText(ape_ids::kSearchCancel), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(search_);
  buttons->addWidget(cancel);
  buttons->addWidget(ui::MakeWhatsThisButton(this));

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(kindBox);
  lay->addWidget(dirBox);
  lay->addLayout(buttons);
  ui::InstallContextHelp(this);
  ui::AddHelpKey(this, QStringLiteral("::/html/idw_pm.htm"));  // the search is described there

  // Runs before the connections exist, so filling the controls triggers no handler.
  Load(c);
  // A change of kind toggles two buttons, one off and one on. Reacting to the second alone updates
  // once.
  connect(kindGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) UpdateEnabling();
  });
  // The dialog stays open for further searches. The criteria are a temporary, so a directly
  // connected receiver has to copy what it wants to keep.
  connect(search_, &QPushButton::clicked, this, [this] { emit searchRequested(Criteria()); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Sets only boxes and radio buttons; the edits got their texts when they were created.
void CAPESearch::Load(const ApeSearchCriteria& c) {
  timeout_->setChecked(c.timeout);
  (c.direction == 1 ? backward_ : forward_)->setChecked(true);
  // Guards the array index: a kind of -1 or kSearchKindCount selects button 0.
  const int kind = c.kind >= 0 && c.kind < kSearchKindCount ? c.kind : 0;
  kinds_[static_cast<std::size_t>(kind)]->setChecked(true);
  crc_->setChecked(c.crc);
  incomplete_->setChecked(c.incomplete);
  // Needed here because the toggle signal isn't connected yet when the constructor calls Load.
  UpdateEnabling();
}

ApeSearchCriteria CAPESearch::Criteria() const {
  ApeSearchCriteria c;
  // The tick counts even while the box is disabled: ticked under PAC and then switched to RECON,
  // it still gives true.
  c.timeout = timeout_->isChecked();
  c.direction = backward_->isChecked() ? 1 : 0;
  for (int k = 0; k < kSearchKindCount; ++k)
    if (kinds_[static_cast<std::size_t>(k)]->isChecked()) c.kind = k;
  c.sid = sid_->text().toStdString();
  c.pacDid = pacDid_->text().toStdString();
  c.fbeDid = fbeDid_->text().toStdString();
  c.crc = crc_->isChecked();
  c.incomplete = incomplete_->isChecked();
  c.ittDid = ittDid_->text().toStdString();
  // The data text keeps its characters as bytes (Latin-1: one byte each).
  c.data = data_->text().toLatin1().toStdString();
  c.position = position_->text().toStdString();
  return c;
}

// While disabled, the default button doesn't react to Return either; the fields stay editable.
void CAPESearch::SetSearchEnabled(bool enabled) { search_->setEnabled(enabled); }

// Changes only whether the box can be used. Its tick survives a visit to RECON and is back in use
// when PAC is chosen again.
void CAPESearch::UpdateEnabling() {
  // The time-out condition has no meaning for the kinds from RECON on.
  timeout_->setEnabled(!(kinds_[kSearchRecon]->isChecked() || kinds_[kSearchExtin]->isChecked() ||
                         kinds_[kSearchAlertBurstError]->isChecked() || kinds_[kSearchTimeoutError]->isChecked() ||
                         kinds_[kSearchDidError]->isChecked()));
}

}  // namespace vx::ui
