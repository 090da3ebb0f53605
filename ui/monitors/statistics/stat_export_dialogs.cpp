/*
 * These dialogs collect the choices for a statistics export and leave the export itself to the
 * caller. The base constructor builds the level check boxes, the buttons and the F1 shortcut; the
 * node variant then adds its format row through the shared layout_. Each toggle runs OnLevelCheck,
 * which recomputes the mask with Levels() and sets the state of OK. The caller reads Levels() and,
 * for nodes, Format() from the dialog object, so it must still exist then.
 */
#include "monitors/statistics/stat_export_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "common/help_window.h"
#include "common/res_text.h"
#include "monitors/statistics/stat_texts.h"

namespace vx::ui {

namespace {
// Indexed by level bit; the numbers become the object names of the check boxes ("ctl1279" for
// level 0).
constexpr int kGlobalBoxIds[4] = {1279, 1280, 1281, 1282};
constexpr int kLocalBoxIds[4] = {1290, 1291, 1292, 1293};
}  // namespace

CStatExportLevelsDialog::CStatExportLevelsDialog(uint32_t captionId, uint32_t groupId, const int (&boxIds)[4],
                                                 uint16_t levels, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(ResText(captionId));
  setModal(true);
  layout_ = new QVBoxLayout(this);
  auto* group = new QGroupBox(ResText(groupId), this);
  auto* row = new QHBoxLayout(group);
  for (int bit = 0; bit < 4; ++bit) {
    auto* box = new QCheckBox(ResText(stat_ids::kLevelName0 + static_cast<uint32_t>(bit)), group);
    box->setObjectName(QStringLiteral("ctl%1").arg(boxIds[bit]));
    // A mask of 5 (binary 0101) checks the boxes of levels 0 and 2.
    box->setChecked((levels >> bit) & 1);
    // Connected after setChecked, because OnLevelCheck reads all four boxes and ok_, which are not
    // all set while this loop runs.
    connect(box, &QCheckBox::toggled, this, &CStatExportLevelsDialog::OnLevelCheck);
    row->addWidget(box);
    boxes_[static_cast<std::size_t>(bit)] = box;
  }
  layout_->addWidget(group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout_->addWidget(buttons);
  // Sets the first state of OK, since no toggle has been reported yet; a starting mask of 0
  // disables it.
  OnLevelCheck();
  // F1: the page of the statistics window, which describes the export.
  const QString topic = QString::fromLatin1(captionId == stat_ids::kGlobalExportCaption ? stat_ids::kGlobalHelpTopic
                                                                                       : stat_ids::kNodeHelpTopic);
  // The topic is captured by value because the shortcut outlives this constructor.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          [topic] { ShowHelpTopic(topic); });
}

// The reverse of the constructor's check marks: boxes 0 and 2 checked give 1 + 4 = 5.
uint16_t CStatExportLevelsDialog::Levels() const {
  uint16_t levels = 0;
  for (int bit = 0; bit < 4; ++bit)
    if (boxes_[static_cast<std::size_t>(bit)]->isChecked()) levels |= static_cast<uint16_t>(1u << bit);
  return levels;
}

void CStatExportLevelsDialog::OnLevelCheck() { ok_->setEnabled(Levels() != 0); }

CGlobalStatisticsExport::CGlobalStatisticsExport(uint16_t levels, QWidget* parent)
    : CStatExportLevelsDialog(stat_ids::kGlobalExportCaption, stat_ids::kGlobalExportLevels, kGlobalBoxIds, levels,
                              parent) {}

CLocalStatisticsExport::CLocalStatisticsExport(uint16_t levels, uint32_t format, QWidget* parent)
    : CStatExportLevelsDialog(stat_ids::kLocalExportCaption, stat_ids::kLocalExportLevels, kLocalBoxIds, levels,
                              parent) {
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(ResText(stat_ids::kLocalExportFormat), this);
  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("ctl1287"));
  format_->setAccessibleName(label->text());
  label->setBuddy(format_);
  for (uint32_t i = 0; i < 4; ++i) format_->addItem(ResText(stat_ids::kFormat0 + i));
  // The range is checked while the number is still unsigned, so a huge stored value cannot turn
  // into a negative index.
  format_->setCurrentIndex(format < 4 ? static_cast<int>(format) : -1);
  row->addWidget(label);
  row->addWidget(format_, 1);
  // The base class has already filled the layout; index 0 puts the format row above the levels.
  layout_->insertLayout(0, row);
}

int CLocalStatisticsExport::Format() const { return format_->currentIndex(); }

}  // namespace vx::ui
