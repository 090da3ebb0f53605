/*
 * Shows the node IDs as a grid of toggle cells and lets a caller read the chosen states back. Each
 * cell holds its own ID and state and paints itself; the dialog places the cells, changes them in
 * bulk and moves the focus between them. Selections live only in the cells until the caller
 * fetches them, whereas the caption format is a stored setting that the cells and the switch
 * button read each time they build their text.
 */
#include "settings/id_selection.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/settings_changes.h"
#include "settings/settings_ids.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

bool HexDisplay() { return g_Parameters.IdHexDisplay == 1; }

}  // namespace

CSingleID::CSingleID(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::StrongFocus);
  // A click turns state 1 into 0 and any other state into 1, so a cell that is not set becomes
  // selected.
  connect(this, &QAbstractButton::clicked, this, [this] { SetState(m_nState == 1 ? 0 : 1); });
}

void CSingleID::SetId(uint32_t id) {
  m_nId = id;
  UpdateCaption();
}

void CSingleID::SetState(uint32_t state) {
  m_nState = state;
  // State 2 is announced as not selected; only the fill colour tells it from state 0.
  setAccessibleDescription(state == 1 ? ResText(ids::kIdSelected) : ResText(ids::kIdNotSelected));
  update();
}

QString CSingleID::Caption() const {
  // ID 10 reads "0A" in hexadecimal and "10" in decimal.
  return HexDisplay() ? QString("%1").arg(m_nId, 2, 16, QChar('0')).toUpper() : QString::number(m_nId);
}

void CSingleID::UpdateCaption() {
  setText(Caption());
  setAccessibleName(Caption());
  update();
}

void CSingleID::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor fill = m_nState == 1 ? QColor(100, 255, 0) : m_nState == 0 ? QColor(230, 230, 230) : QColor(200, 200, 200);
  // The pen is centred on the widget's edge, so about half of its 4 pixels falls inside and forms
  // the light border.
  painter.setPen(QPen(QColor(240, 240, 240), 4));
  painter.setBrush(fill);
  painter.drawRect(rect());
  QFont font("Arial");
  font.setPixelSize(kHeight - 4);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(rect(), Qt::AlignCenter, Caption());
  if (hasFocus()) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline is drawn one pixel wider and higher than its rectangle. Taking off 2 and
    // 3 therefore leaves 2 pixels free on each side: in a width of 28 it covers columns 2 to 25.
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
  }
}

CIDSelection::CIDSelection(uint32_t titleId, QWidget* parent, bool withIdZero)
    : QDialog(parent), m_bWithIdZero(withIdZero) {
  setWindowTitle(ResText(titleId));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(2);
  grid->setVerticalSpacing(2);
  for (int n = 0; n < kNodeCount; ++n) {
    auto* cell = new CSingleID(this);
    // The array index is the node ID, which Cell and the arrow keys rely on.
    m_Cells[static_cast<std::size_t>(n)] = cell;
    cell->SetId(static_cast<uint32_t>(n));
    if (!Offered(n)) {
      cell->hide();  // keeps its place in the grid empty
      cell->setEnabled(false);
    }
    cell->installEventFilter(this);
    // ID 37 lands in row 2, column 5.
    grid->addWidget(cell, n / 16, n % 16);
  }
  // The layout ignores hidden widgets; the minimum sizes hold column and row 0 at cell size
  // without the cell of ID 0.
  for (int n = 0; n < 16; ++n) grid->setColumnMinimumWidth(n, CSingleID::kWidth);
  grid->setRowMinimumHeight(0, CSingleID::kHeight);

  auto* setAll = new QPushButton(ResText(ids::kSetAll), this);
  auto* clearAll = new QPushButton(ResText(ids::kClearAll), this);
  auto* invert = new QPushButton(ResText(ids::kInvert), this);
  m_Hex = new QPushButton(this);
  auto* ok = new QPushButton(ResText(ids::kOk), this);
  auto* cancel = new QPushButton(ResText(ids::kCancel), this);
  ok->setDefault(true);
  connect(setAll, &QPushButton::clicked, this, &CIDSelection::OnSetAll);
  connect(clearAll, &QPushButton::clicked, this, &CIDSelection::OnClearAll);
  connect(invert, &QPushButton::clicked, this, &CIDSelection::OnInvert);
  connect(m_Hex, &QPushButton::clicked, this, &CIDSelection::OnHex);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  SetHexCaption();

  auto* buttons = new QHBoxLayout;
  for (auto* b : {setAll, clearAll, invert, m_Hex}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  NameControlsByText(this);
}

void CIDSelection::LoadStates(const uint32_t (&ids)[kNodeCount]) {
  for (int n = 0; n < kNodeCount; ++n)
    if (Offered(n)) Cell(n)->SetState(ids[n] != 0 ? 1 : 0);
}

void CIDSelection::StoreStates(uint32_t (&ids)[kNodeCount]) const {
  // States 0 and 2 are both written as 0. The entry of an ID that is not offered keeps the
  // caller's value.
  for (int n = 0; n < kNodeCount; ++n)
    if (Offered(n)) ids[n] = Cell(n)->State() == 1 ? 1 : 0;
}

void CIDSelection::OnSetAll() {
  for (int n = 0; n < kNodeCount; ++n)
    if (Offered(n)) Cell(n)->SetState(1);
}

void CIDSelection::OnClearAll() {
  for (int n = 0; n < kNodeCount; ++n)
    if (Offered(n)) Cell(n)->SetState(0);
}

void CIDSelection::OnInvert() {
  // A cell that is not set goes to 0, just like a selected one.
  for (int n = 0; n < kNodeCount; ++n)
    if (Offered(n)) Cell(n)->SetState(Cell(n)->State() == 0 ? 1 : 0);
}

void CIDSelection::OnHex() {
  const uint32_t hex = HexDisplay() ? 0 : 1;
  // Takes effect at once and stays when the dialog is cancelled. The captions are refreshed
  // afterwards because they read the stored setting.
  CommitSettings(SettingsGroup::NodeMap, [hex](S_PARAMETERS& p) { p.IdHexDisplay = hex; });
  SetHexCaption();
  for (auto* cell : m_Cells) cell->UpdateCaption();
}

void CIDSelection::SetHexCaption() {
  // The button names the format it switches to, not the one in use.
  m_Hex->setText(ResText(HexDisplay() ? ids::kDecimal : ids::kHexDecimal));
  m_Hex->setAccessibleName(m_Hex->text());
}

bool CIDSelection::eventFilter(QObject* watched, QEvent* event) {
  auto* cell = qobject_cast<CSingleID*>(watched);
  if (cell == nullptr || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  int step = 0;
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -16; break;
    case Qt::Key_Down: step = 16; break;
    default: return QDialog::eventFilter(watched, event);
  }
  // Left and Right run on across row ends: Right from 15 goes to 16. Up from 5 gives -11, which is
  // not offered, so the focus stays. The key is swallowed either way, which keeps the button's own
  // arrow handling out.
  const int next = static_cast<int>(cell->Id()) + step;
  if (Offered(next)) Cell(next)->setFocus(Qt::OtherFocusReason);
  return true;
}

}  // namespace vx::ui
