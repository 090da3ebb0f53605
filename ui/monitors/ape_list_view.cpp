/*
 * Joins the protocol monitor's table to its model in both directions. The model asks the view how
 * many rows fit a page and can request that a row be selected, while the view passes it the column
 * settings and reads rows back for the selection. Column positions are looked up in the model when
 * needed, since the optional time columns shift them.
 */
#include "monitors/ape_list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "core/parameters.h"
#include "core/string_table.h"
#include "monitors/ape_string_ids.h"

namespace vx {

CAPEListView::CAPEListView(CApeListModel* model, QWidget* parent) : CListViewEx(parent), model_(model) {
  setObjectName(QStringLiteral("ProtListView"));
  setAccessibleName(QString::fromStdString(ResString(ape_ids::kListName)));
  SetShowSelectionAlways(true);
  setModel(model);
  model->SetPageRowsFunction([this] { return RowsPerPage(); });
  horizontalHeader()->setSectionsClickable(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CAPEListView::OnHeaderClicked);
  connect(model, &CApeListModel::rowSelectRequested, this, &CAPEListView::SelectRow);
  // Connected before ApplyColumnSettings runs, so a reset raised from there already finds its
  // handler. Each reset puts the default widths back, replacing widths the user dragged.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    for (int c = 0; c < model_->columnCount(); ++c)
      setColumnWidth(c, CApeListModel::DefaultWidth(model_->Columns()[static_cast<std::size_t>(c)]));
  });
  ApplyColumnSettings();
}

void CAPEListView::ApplyColumnSettings() {
  model_->SetColumns(g_Parameters.ApeShowTimestamp != 0, g_Parameters.ApeShowTimeDiff != 0);
}

void CAPEListView::OnHeaderClicked(int section) {
  const int s = model_->ColumnOf(ApeColumn::Sender);
  const int r = model_->ColumnOf(ApeColumn::Receiver);
  if (section == s || section == r) emit nodeIdColumnClicked();
}

std::optional<ApeListRow> CAPEListView::GetSelectedElement() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  if (rows.isEmpty()) return std::nullopt;
  int first = rows.front().row();
  // The selection model does not promise row order, so the topmost row is searched for: rows 9, 4
  // and 7 give 4.
  for (const QModelIndex& i : rows) first = std::min(first, i.row());
  return model_->RowAt(first);
}

void CAPEListView::SelectRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  const QModelIndex idx = model_->index(row, 0);
  selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Moves the current row, which carries the focus frame, without changing the selection just
  // made.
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

}  // namespace vx
