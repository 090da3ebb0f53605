/*
 * Sets up a table as a row-oriented report list and paints its cells with a delegate of its own.
 * The view holds the rule for keeping the selection highlighted without focus, and the delegate
 * reads that and the focus state for each cell. Focus changes therefore repaint the whole
 * viewport, not just the current cell.
 */
#include "monitors/common/list_view_ex.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QPainter>

CListViewEx::CListViewEx(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the list for the next widget instead of stepping through the cells.
  setTabKeyNavigation(false);
  setItemDelegate(new CListViewExDelegate(this));
  // One fixed row height: a list of millions of rows never measures a row.
  QHeaderView* vh = verticalHeader();
  vh->setSectionResizeMode(QHeaderView::Fixed);
  vh->setMinimumSectionSize(1);
  // At least 18 pixels: a font 14 high gives 18, one 20 high gives 23.
  vh->setDefaultSectionSize(qMax(18, fontMetrics().height() + 3));
  vh->hide();
  QHeaderView* hh = horizontalHeader();
  hh->setSectionResizeMode(QHeaderView::Interactive);
  hh->setStretchLastSection(false);
  hh->setHighlightSections(false);
  hh->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void CListViewEx::SetShowSelectionAlways(bool on) {
  showSelAlways_ = on;
  viewport()->update();
}

void CListViewEx::SetColumnWidths(const QList<int>& widths) {
  for (int c = 0; c < widths.size(); ++c) setColumnWidth(c, widths[c]);
}

int CListViewEx::RowsPerPage() const {
  const int h = verticalHeader()->defaultSectionSize();
  // Only whole rows count: a viewport 200 high with rows of 18 gives 11. The result is at least 1,
  // so callers can divide or step by it.
  return h > 0 ? qMax(1, viewport()->height() / h) : 1;
}

QString CListViewEx::FitTextToWidth(const QFontMetrics& fm, const QString& text, int width, int margin) {
  if (text.isEmpty() || fm.horizontalAdvance(text) + margin <= width) return text;
  const QString dots = QStringLiteral("...");
  const int dotsWidth = fm.horizontalAdvance(dots);
  qsizetype n = text.size() - 1;
  // Drops one character at a time. Ten characters of 8 pixels with dots of 12, a margin of 12 and
  // a width of 70 are cut to five, since 40 + 12 + 12 fits and 48 + 12 + 12 does not. The last
  // remaining character is kept without a width check.
  for (; n > 1; --n) {
    if (fm.horizontalAdvance(text.left(n)) + dotsWidth + margin <= width) break;
  }
  return text.left(qMax<qsizetype>(n, 1)) + dots;
}

void CListViewEx::focusInEvent(QFocusEvent* e) {
  QTableView::focusInEvent(e);
  viewport()->update();  // highlighted rows change colour with the focus
}

void CListViewEx::focusOutEvent(QFocusEvent* e) {
  QTableView::focusOutEvent(e);
  viewport()->update();
}

CListViewExDelegate::CListViewExDelegate(CListViewEx* view) : QStyledItemDelegate(view), view_(view) {}

void CListViewExDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool focus = view_->hasFocus();
  const bool selected = option.state & QStyle::State_Selected;
  const bool highlighted = selected && (focus || view_->ShowSelectionAlways());
  const QPalette& pal = option.palette;
  QRect rect = option.rect;
  p->save();
  // The Active colour group is named explicitly, so a selection kept without focus looks the same
  // as a focused one.
  p->fillRect(rect, highlighted ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Base));
  p->setPen(highlighted ? pal.color(QPalette::Active, QPalette::HighlightedText) : pal.color(QPalette::Text));
  p->setFont(option.font);

  const bool first = index.column() == 0;
  QRect textRect = rect;
  if (first) {
    const QVariant deco = index.data(Qt::DecorationRole);
    if (deco.canConvert<QIcon>()) {
      const QIcon icon = deco.value<QIcon>();
      const QRect iconRect(rect.left() + 1, rect.top() + (rect.height() - 16) / 2, 16, 16);
      icon.paint(p, iconRect, Qt::AlignCenter, highlighted ? QIcon::Selected : QIcon::Normal);
      // The icon takes 16 pixels from one pixel inside the cell, so the text area starts 19 pixels
      // from the cell's left edge.
      textRect.setLeft(iconRect.right() + 3);
    }
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  if (!text.isEmpty()) {
    // The margin is twice the inset applied on each side below, so a text that passes the fit test
    // also fits the rectangle it is drawn in. Change both together.
    const int margin = first ? 4 : 12;
    const int inset = first ? 2 : 6;
    const QString fitted = CListViewEx::FitTextToWidth(option.fontMetrics, text, textRect.width(), margin);
    int align = Qt::AlignLeft;
    // Shortened text stays left-aligned; the model's alignment applies only when the text is shown
    // whole.
    if (fitted == text) {
      const int want = index.data(Qt::TextAlignmentRole).toInt();
      if (want & Qt::AlignRight) align = Qt::AlignRight;
      else if (want & Qt::AlignHCenter) align = Qt::AlignHCenter;
    }
    p->drawText(textRect.adjusted(inset, 0, -inset, 0), align | Qt::AlignVCenter | Qt::TextSingleLine, fitted);
  }
  // The focus frame goes around the whole row: each cell draws its part.
  if (focus && view_->currentIndex().row() == index.row()) {
    QPen pen(pal.color(highlighted ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine);
    p->setPen(pen);
    // Pulled in by one pixel at the right and bottom so that the frame lines stay within the cell.
    const QRect r = rect.adjusted(0, 0, -1, -1);
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.bottomLeft(), r.bottomRight());
    // Only the first and last columns draw vertical sides, so the cells join into one frame
    // without lines between them.
    if (index.column() == 0) p->drawLine(r.topLeft(), r.bottomLeft());
    if (index.column() == index.model()->columnCount() - 1) p->drawLine(r.topRight(), r.bottomRight());
  }
  // Restores the pen and font, since the view uses the same painter for the cells that follow.
  p->restore();
}
