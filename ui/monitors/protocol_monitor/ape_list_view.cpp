/*
 * Shows the rows of the list model and turns header clicks, double clicks, keys and the context
 * menu into signals for the window that owns the list. An action on a row takes the ring index and
 * serial from the model and reads the element with ReadSlotIf, so a slot that has since been
 * reused yields no action. Detail view and menu are closed while a recording runs. The time mark
 * lives in the view as a copied number and time.
 */
#include "monitors/protocol_monitor/ape_list_view.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QItemSelectionModel>

#include "common/res_text.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/text_format.h"
#include "monitors/protocol_monitor/ape_string_ids.h"

namespace vx::ui {

CAPEListView::CAPEListView(CApeListModel* model, QWidget* parent) : CListViewEx(parent), model_(model) {
  setObjectName(QStringLiteral("ProtListView"));
  setAccessibleName(ui::ResText(ape_ids::kListName));
  SetShowSelectionAlways(true);
  setModel(model);
  model->SetPageRowsFunction([this] { return RowsPerPage(); });
  horizontalHeader()->setSectionsClickable(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CAPEListView::OnHeaderClicked);
  connect(model, &CApeListModel::rowSelectRequested, this, &CAPEListView::SelectRow);
  // Connected before ApplyColumnSettings below, so a reset caused by the first choice of columns
  // already gets its widths.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    for (int c = 0; c < model_->columnCount(); ++c)
      setColumnWidth(c, ColumnWidth(model_->Columns()[static_cast<std::size_t>(c)]));
  });
  ApplyColumnSettings();
}

int CAPEListView::ColumnWidth(ApeColumn c) const {
  const int width = CApeListModel::DefaultWidth(c);
  if (c != ApeColumn::Timestamp) return width;
  const QString widest = g_Parameters.ApeTimestampWithDate ? QStringLiteral("0000-00-00T00:00:00.000,000.0")
                                                           : QStringLiteral("00:00:00.000,000.0");
  // The list's cell margins (6 pixels a side) and a little air.
  return std::max(width, fontMetrics().horizontalAdvance(widest) + 24);
}

void CAPEListView::ApplyColumnSettings() {
  model_->SetColumns(g_Parameters.ApeShowTimestamp != 0, g_Parameters.ApeShowTimeDiff != 0);
}

void CAPEListView::OnHeaderClicked(int section) {
  const int s = model_->ColumnOf(ApeColumn::Sender);
  const int r = model_->ColumnOf(ApeColumn::Receiver);
  if (section == s || section == r) emit nodeIdColumnClicked();
}

// Qt gives selected rows in no promised order, so the smallest row number is searched. Without a
// selection the result is -1, which callers must expect.
int CAPEListView::FirstSelectedRow() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  if (rows.isEmpty()) return -1;
  int first = rows.front().row();
  for (const QModelIndex& i : rows) first = std::min(first, i.row());
  return first;
}

std::optional<ApeListRow> CAPEListView::GetSelectedElement() const { return model_->RowAt(FirstSelectedRow()); }

// Writes index only when it returns true. The serial check comes first, because the type and flags
// of a reused slot would describe another element.
bool CAPEListView::PacWithData(int row, uint32_t& index) const {
  const auto r = model_->RowAt(row);
  ApeSlotCopy c;
  if (!r || !model_->Ring() || !model_->Ring()->ReadSlotIf(r->index, r->serial, c)) return false;
  if (c.element.Type != APE_TYPE_PAC || (c.element.wFlags & APE_FLAG_NO_DATA)) return false;
  index = r->index;
  return true;
}

// Number and time are copied, so the mark outlives its row. If the element can no longer be read,
// the previous mark stays.
void CAPEListView::SetTimeMark(int row) {
  const auto r = model_->RowAt(row);
  ApeSlotCopy c;
  if (!r || !model_->Ring() || !model_->Ring()->ReadSlotIf(r->index, r->serial, c)) return;
  markNumber_ = r->number;
  markTime_ = c.element.Time();
}

QString CAPEListView::TimeMarkText(int row) const {
  const auto r = model_->RowAt(row);
  ApeSlotCopy c;
  if (markTime_ == 0 || !r || !model_->Ring() || !model_->Ring()->ReadSlotIf(r->index, r->serial, c)) return {};
  // The unsigned difference is read as signed, so a row before the mark gets a negative time: row
  // 300 and mark 500 give -200.
  const int64_t diff = static_cast<int64_t>(c.element.Time() - markTime_);
  QString text = ui::ResText(ape_ids::kTimeMarkRef);
  text.replace(QLatin1String("%s"), QString::fromStdString(FormatTimeDiff(true, diff)));
  text.replace(QLatin1String("%lu"), QString::number(markNumber_));
  return text;
}

void CAPEListView::contextMenuEvent(QContextMenuEvent* e) {
  const int row = FirstSelectedRow();
  if (g_bApeRecording.load() || row < 0) return;
  QMenu menu(this);
  if (!model_->IsEndOfBufferRow(row)) {
    uint32_t index = 0;
    if (PacWithData(row, index)) {
      menu.addAction(ui::ResText(ape_ids::kPacDetailView), this,
                     [this, index] { emit pacDetailRequested(index); });
    }
    menu.addAction(ui::ResText(ape_ids::kSetTimeMark), this, [this, row] { SetTimeMark(row); });
    if (markTime_ != 0) menu.addAction(TimeMarkText(row))->setEnabled(false);
  }
  // The end-of-buffer row adds no entries, so no empty menu pops up for it.
  if (menu.isEmpty()) return;
  // From the keyboard the menu opens at the row, not where the pointer is.
  QPoint at = e->globalPos();
  if (e->reason() == QContextMenuEvent::Keyboard) {
    const QRect r = visualRect(model_->index(row, 0));
    at = viewport()->mapToGlobal(r.isValid() ? QPoint(r.left() + 16, r.bottom()) : QPoint(0, 0));
  }
  menu.exec(at);
}

void CAPEListView::OpenSelectedDetail() {
  uint32_t index = 0;
  if (!g_bApeRecording.load() && PacWithData(FirstSelectedRow(), index)) emit pacDetailRequested(index);
}

void CAPEListView::mouseDoubleClickEvent(QMouseEvent* e) {
  CListViewEx::mouseDoubleClickEvent(e);
  OpenSelectedDetail();
}

void CAPEListView::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    OpenSelectedDetail();
    return;
  }
  // The event carries the Keyboard reason, which makes contextMenuEvent place the menu at the row
  // instead of the pointer position given here.
  if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) {
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
    contextMenuEvent(&menu);
    return;
  }
  CListViewEx::keyPressEvent(e);
}

void CAPEListView::SelectRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  const QModelIndex idx = model_->index(row, 0);
  // ClearAndSelect with Rows leaves just this row selected. The current index is then moved with
  // NoUpdate, so that step cannot change the selection again.
  selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
  scrollTo(idx);
}

bool CAPEListView::SelectRowByNumber(uint64_t number) {
  const int row = model_->FindRowByNumber(number);
  if (row < 0) return false;
  SelectRow(row);
  return true;
}

void CAPEListView::ScrollToLastRow() {
  const int n = model_->rowCount();
  if (n > 0) scrollTo(model_->index(n - 1, 0));
}

}  // namespace vx::ui
