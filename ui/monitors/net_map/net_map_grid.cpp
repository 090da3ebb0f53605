/*
 * Paints 256 cells and turns mouse and keyboard input into a current cell, an activation signal
 * and a tool tip. Colours, texts and tips are fetched through the Source callbacks whenever they
 * are needed, so the widget keeps no node data and its owner must call update() when the data
 * changes. CellRect and CellAt use the same whole-pixel cell size, and painting, hit tests and
 * accessible rectangles rely on that. The accessible classes present the widget as a table whose
 * cell objects are made on first request.
 */
#include "monitors/net_map/net_map_grid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

namespace vx::ui {

namespace {

// Also used as the number of rows; 16 times 16 must stay equal to kNetMapCells.
constexpr int kColumns = 16;

// One cell as an accessible child of the map.
class CellAccessible : public QAccessibleInterface {
 public:
  CellAccessible(CNetMapGrid* grid, int cell) : grid_(grid), cell_(cell) {}
  // The QPointer becomes null when the grid is destroyed, so an accessibility client that still
  // holds the cell finds it invalid.
  bool isValid() const override { return grid_ != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return grid_ && grid_->window() ? grid_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!grid_) return {};
    if (t == QAccessible::Name) {
      const QString info = grid_->QuickInfo(cell_);
      // The quick information has several lines; a name is read as one, so the line breaks become
      // semicolons.
      return info.isEmpty() ? QString() : QString(info).replace(QLatin1Char('\n'), QStringLiteral("; "));
    }
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!grid_) return {};
    const QRect r = grid_->CellRect(cell_);
    return QRect(grid_->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.focusable = true;
    s.selectable = true;
    if (grid_ && grid_->Current() == cell_) {
      s.selected = true;
      s.focused = grid_->hasFocus();
    }
    return s;
  }

 private:
  QPointer<CNetMapGrid> grid_;
  int cell_;
};

// The map as an accessible table. It registers its cell objects with Qt on demand and keeps their
// ids, where 0 means not made yet; the destructor deletes the ones that were made.
class GridAccessible : public QAccessibleWidget {
 public:
  explicit GridAccessible(CNetMapGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {
    ids_.fill(0);
  }
  ~GridAccessible() override {
    for (QAccessible::Id id : ids_)
      if (id) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return kNetMapCells; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= kNetMapCells) return nullptr;
    QAccessible::Id& id = ids_[static_cast<std::size_t>(index)];
    // Registration hands the new object to Qt's accessibility cache, so it is freed through its id
    // and not with delete.
    if (!id) id = QAccessible::registerAccessibleInterface(new CellAccessible(Grid(), index));
    return QAccessible::accessibleInterface(id);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Compares only with cells already made; searching for an index creates none.
    for (int i = 0; i < kNetMapCells; ++i)
      if (ids_[static_cast<std::size_t>(i)] && QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(i)]) == child)
        return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const int cell = Grid()->CellAt(Grid()->mapFromGlobal(QPoint(x, y)));
    return cell < 0 ? nullptr : child(cell);
  }
  QAccessibleInterface* focusChild() const override { return child(Grid()->Current()); }

 private:
  CNetMapGrid* Grid() const { return static_cast<CNetMapGrid*>(widget()); }
  mutable std::array<QAccessible::Id, kNetMapCells> ids_{};
};

// Qt passes the meta-object's class name, which includes the namespaces, so this string must
// follow any renaming of the grid. Returning null leaves other classes to the remaining factories.
QAccessibleInterface* GridAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("vx::ui::CNetMapGrid") && object && object->isWidgetType())
    return new GridAccessible(static_cast<CNetMapGrid*>(object));
  return nullptr;
}

}  // namespace

CNetMapGrid::CNetMapGrid(Source source, QWidget* parent) : QWidget(parent), source_(std::move(source)) {
  // The factory list is shared by the whole process, so the static makes the first grid install it
  // and later grids skip it.
  static const bool installed = [] {
    QAccessible::installFactory(GridAccessibleFactory);
    return true;
  }();
  (void)installed;
  setObjectName(QStringLiteral("netMapGrid"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The pop-up opened by ShowQuickInfo has a display time of an hour, so it is taken down with the
// widget.
CNetMapGrid::~CNetMapGrid() { HideQuickInfo(); }

// In a map of 640 x 480 a cell takes 40 x 30 pixels, so cell 17 (column 1, row 1) gets the
// rectangle at 42, 32 with size 38 x 28. Pixels left over by the division stay unused at the right
// and bottom.
QRect CNetMapGrid::CellRect(int cell) const {
  const int w = width() / kColumns;
  const int h = height() / kColumns;
  const int col = cell % kColumns;
  const int row = cell / kColumns;
  // Two pixels of gap to the left and above each cell.
  return QRect(col * w + 2, row * h + 2, w - 2, h - 2);
}

int CNetMapGrid::CellAt(QPoint p) const {
  const int w = width() / kColumns;
  const int h = height() / kColumns;
  // A map narrower or lower than 16 pixels has cells of size 0, which would divide by zero below.
  // Negative coordinates are refused here because -5 / 40 is 0 and would count as the first
  // column.
  if (w <= 0 || h <= 0 || p.x() < 0 || p.y() < 0) return -1;
  const int col = p.x() / w;
  const int row = p.y() / h;
  // Catches the left-over strip: at a width of 650 the cells are 40 wide, and x = 645 gives column
  // 16.
  if (col >= kColumns || row >= kColumns) return -1;
  return row * kColumns + col;
}

// Setting the same cell again does nothing, so clients get no repeated focus event. Only the old
// and the new cell are repainted, each with its gap.
void CNetMapGrid::SetCurrent(int cell) {
  if (cell < 0 || cell >= kNetMapCells || cell == current_) return;
  const int old = current_;
  current_ = cell;
  update(CellRect(old).adjusted(-2, -2, 2, 2));
  update(CellRect(cell).adjusted(-2, -2, 2, 2));
  if (QAccessible::isActive()) {
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(this)) {
      QAccessibleEvent ev(iface->child(cell), QAccessible::Focus);
      QAccessible::updateAccessibility(&ev);
    }
  }
}

void CNetMapGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const int h = height() / kColumns;
  for (int i = 0; i < kNetMapCells; ++i) {
    const QRect r = CellRect(i);
    // The callbacks are asked only for cells that touch the area to be painted.
    if (!event->rect().intersects(r.adjusted(-2, -2, 2, 2))) continue;
    const QColor c = source_.color(i);
    // The cell in its colour inside a frame of 240, 240, 240; the keyboard's
    // cell in a black frame lined white, plain on any cell colour.
    const bool focusFrame = i == current_ && hasFocus();
    painter.fillRect(r, focusFrame ? QColor(Qt::black) : QColor(240, 240, 240));
    const QRect inner = r.adjusted(2, 2, -2, -2);
    if (focusFrame) {
      painter.fillRect(inner, Qt::white);
      painter.fillRect(inner.adjusted(1, 1, -1, -1), c);
    } else {
      painter.fillRect(inner, c);
    }
    const QString text = source_.text(i);
    if (!text.isEmpty()) {
      const bool description = source_.descriptions && source_.descriptions();
      const bool twoLines = description && text.size() > 4;
      // With an odd length the upper line gets the extra character: seven characters are split
      // into four and three.
      const int first = twoLines ? static_cast<int>((text.size() + 1) / 2) : static_cast<int>(text.size());
      const QString longest = text.left(first).size() >= text.mid(first).size() ? text.left(first) : text.mid(first);
      QFont font(QStringLiteral("Arial"));
      // Starting size for a cell height of 30: 13 pixels for a description, which may need two
      // lines, and 22 for a number, never below 6.
      int pixels = std::max(6, description ? h / 2 - 2 : h - 8);
      // Smaller where the text would leave the cell (three digits, descriptions).
      for (; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(longest) <= inner.width() - 2) break;
      }
      // The loop does not try 6 itself, so the size is set once more here. Text still too wide at
      // 6 pixels is cut by the clip rectangle.
      font.setPixelSize(pixels);
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.save();
      painter.setClipRect(inner);
      if (twoLines) {
        const QRect top(inner.left(), inner.top(), inner.width(), inner.height() / 2);
        // The lower half takes the odd pixel: an inner height of 25 is split into 12 and 13.
        const QRect bottom(inner.left(), top.bottom() + 1, inner.width(), inner.height() - top.height());
        painter.drawText(top, Qt::AlignCenter, text.left(first));
        painter.drawText(bottom, Qt::AlignCenter, text.mid(first));
      } else {
        painter.drawText(inner, Qt::AlignCenter, text);
      }
      painter.restore();
    }
  }
}

void CNetMapGrid::mousePressEvent(QMouseEvent* event) {
  const int cell = CellAt(event->position().toPoint());
  if (cell < 0) return;
  // Any button makes the pressed cell current, before the activation or the pop-up that may
  // follow.
  SetCurrent(cell);
  if (event->button() == Qt::LeftButton) {
    emit cellActivated(cell);
  } else if (event->button() == Qt::RightButton) {
    ShowQuickInfo(cell);
  }
}

void CNetMapGrid::mouseReleaseEvent(QMouseEvent* event) {
  // The widget keeps the mouse grabbed while a button is down, so the release arrives here even
  // when the pointer has left the map.
  if (event->button() == Qt::RightButton) HideQuickInfo();
}

void CNetMapGrid::keyPressEvent(QKeyEvent* event) {
  int cell = current_;
  switch (event->key()) {
    // The arrow keys stop at the edges and do not wrap: Left in cell 16 (column 0) stays at 16 and
    // does not go to 15.
    case Qt::Key_Left: cell = current_ % kColumns ? current_ - 1 : current_; break;
    case Qt::Key_Right: cell = current_ % kColumns != kColumns - 1 ? current_ + 1 : current_; break;
    case Qt::Key_Up: cell = current_ >= kColumns ? current_ - kColumns : current_; break;
    case Qt::Key_Down: cell = current_ + kColumns < kNetMapCells ? current_ + kColumns : current_; break;
    case Qt::Key_Home: cell = 0; break;
    case Qt::Key_End: cell = kNetMapCells - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit cellActivated(current_); return;
    case Qt::Key_Menu: ShowQuickInfo(current_); return;
    default: QWidget::keyPressEvent(event); return;
  }
  // An open pop-up belongs to the cell being left, so it closes before the move.
  HideQuickInfo();
  SetCurrent(cell);
}

// The hover tip does not set quickInfoCell_, so RefreshQuickInfo leaves it as it is. Losing the
// focus closes the pop-up and still passes the event on to QWidget.
bool CNetMapGrid::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int cell = CellAt(help->pos());
    const QString info = cell < 0 ? QString() : source_.quickInfo(cell);
    if (info.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), info, this, CellRect(cell));
    return true;
  }
  if (event->type() == QEvent::FocusOut) HideQuickInfo();
  return QWidget::event(event);
}

// Whatever was open is closed first, and the cell is remembered only when there is text. With an
// empty text quickInfoCell_ therefore stays -1 and later refreshes do nothing.
void CNetMapGrid::ShowQuickInfo(int cell) {
  HideQuickInfo();
  const QString info = source_.quickInfo(cell);
  if (info.isEmpty()) return;
  quickInfoCell_ = cell;
  // At the cell's lower right corner; the tool tip moves itself left of or
  // above the cell near the screen's edges.
  QToolTip::showText(mapToGlobal(CellRect(cell).bottomRight()), info, this, {}, 3'600'000);
}

void CNetMapGrid::HideQuickInfo() {
  // Without an open pop-up this returns at once, so a hover tip is not closed by mistake.
  if (quickInfoCell_ < 0) return;
  quickInfoCell_ = -1;
  QToolTip::hideText();
}

void CNetMapGrid::RefreshQuickInfo() {
  // Opening the pop-up again fetches the current text; if the cell has become empty, it just
  // closes.
  if (quickInfoCell_ >= 0) ShowQuickInfo(quickInfoCell_);
}

}  // namespace vx::ui
