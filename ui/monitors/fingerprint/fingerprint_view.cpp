/*
 * Holds the row records and shows them as a table. The model caches no texts or colours: data()
 * works them out at each request from the record, the two flags and the global display mode, so a
 * changed mode needs only InvalidateTexts(). The delegate asks for these values by role and does
 * all the painting itself. The view joins the two and turns the selection and the scroll position
 * into row ranges for the print.
 */
#include "monitors/fingerprint/fingerprint_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <algorithm>

#include "common/res_text.h"
#include "core/parameters.h"
#include "monitors/fingerprint/fingerprint_cells.h"
#include "monitors/fingerprint/fingerprint_ids.h"

namespace vx::ui {

CFingerPrintModel::CFingerPrintModel(QObject* parent) : QAbstractTableModel(parent) {}

int CFingerPrintModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CFingerPrintModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kFpColumns; }

QVariant CFingerPrintModel::data(const QModelIndex& index, int role) const {
  // Row() checks the range, so an invalid index, whose row is -1, ends in an empty value.
  const S_FINGERPR_RESULT* r = Row(index.row());
  if (!r || index.column() < 0 || index.column() >= kFpColumns) return {};
  switch (role) {
    case Qt::DisplayRole:
      return FingerPrintCell(index.column(), *r, compareMode_, g_Parameters.FpIdDisplayMode).text;
    case Qt::ForegroundRole:
      return FingerPrintCell(index.column(), *r, compareMode_, g_Parameters.FpIdDisplayMode).color;
    case Qt::BackgroundRole:
      // The background depends on the column and the flags, not on the record: one row outside the
      // tolerance changes it for the whole list.
      return FingerPrintCellBackground(index.column(), compareMode_, allWithin_);
    case Qt::TextAlignmentRole:
      return static_cast<int>(Qt::AlignCenter);
    default:
      return {};
  }
}

QVariant CFingerPrintModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kFpColumns) return {};
  if (role == Qt::DisplayRole) return ui::ResText(fp_ids::kColumnHeaders[section]);
  if (role == Qt::TextAlignmentRole) return static_cast<int>(Qt::AlignCenter);
  return {};
}

void CFingerPrintModel::SetFlags(bool allWithin, bool compareMode) {
  allWithin_ = allWithin;
  compareMode_ = compareMode;
  InvalidateTexts();  // the colours and texts follow the flags
}

void CFingerPrintModel::DeleteAllItems() {
  if (rows_.empty()) return;
  // The rows may go only between begin and end of the reset, so that views drop their indexes.
  // Pointers handed out by Row() are dead afterwards.
  beginResetModel();
  rows_.clear();
  rows_.shrink_to_fit();
  endResetModel();
}

bool CFingerPrintModel::Append(std::vector<S_FINGERPR_RESULT> rows) {
  if (rows.empty()) return false;
  const int first = rowCount();
  // Qt wants the last index inclusive: 3 rows added to 10 are announced as 10 to 12. Without rows
  // the last would lie before the first, hence the early return.
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.end(), rows.begin(), rows.end());
  endInsertRows();
  return true;
}

// The pointer leads into the vector, so it holds only until rows are appended or deleted.
const S_FINGERPR_RESULT* CFingerPrintModel::Row(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  return &rows_[static_cast<std::size_t>(row)];
}

void CFingerPrintModel::InvalidateTexts() {
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kFpColumns - 1));
}

CFingerPrintView::CFingerPrintView(QWidget* parent) : CListViewEx(parent), model_(new CFingerPrintModel(this)) {
  setObjectName(QStringLiteral("FingerPrintListView"));
  setAccessibleName(ui::ResText(fp_ids::kListName));
  setModel(model_);
  setItemDelegate(new CFingerPrintDelegate(this));
  SetShowSelectionAlways(true);
  setShowGrid(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QHeaderView* hh = horizontalHeader();
  hh->setDefaultAlignment(Qt::AlignCenter);
  hh->setSectionsClickable(false);
  hh->setSectionsMovable(false);
  // The user cannot change the widths, and the window's maximum width counts on that.
  hh->setSectionResizeMode(QHeaderView::Fixed);
  SetColumnWidths(QList<int>(kFpColumnWidths.begin(), kFpColumnWidths.end()));
}

// The selection comes in no fixed order, so the lowest and highest row are searched: 7, 3 and 4
// give {3, 7}.
std::pair<int, int> CFingerPrintView::SelectedRange() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  if (rows.isEmpty()) return {-1, -1};
  int first = rows.front().row(), last = first;
  for (const QModelIndex& i : rows) {
    first = std::min(first, i.row());
    last = std::max(last, i.row());
  }
  return {first, last};
}

std::pair<int, int> CFingerPrintView::VisibleRange() const {
  const int n = model_->rowCount();
  if (n == 0) return {0, 0};
  // rowAt() returns -1 when no row lies at the position, which counts as the top here. With 12
  // rows, top 8 and room for 10, the result is {8, 4}.
  const int top = std::max(0, rowAt(0));
  return {top, std::min(RowsPerPage(), n - top)};
}

void CFingerPrintDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  // The selection replaces only the background; the text keeps the colour of its result.
  const QColor background =
      selected ? FingerPrintSelectedBackground() : index.data(Qt::BackgroundRole).value<QColor>();
  p->save();
  p->fillRect(option.rect, background);
  p->setPen(index.data(Qt::ForegroundRole).value<QColor>());
  p->setFont(option.font);
  // Two pixels stay free on each side, and the text is shortened to what remains: 76 pixels of an
  // 80 pixel cell.
  const QRect textRect = option.rect.adjusted(2, 0, -2, 0);
  const QString text = CListViewEx::FitTextToWidth(option.fontMetrics, index.data(Qt::DisplayRole).toString(),
                                                   textRect.width(), 0);
  p->drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
  p->restore();
}

}  // namespace vx::ui
