/*
 * The model answers Qt's queries from cached texts and announces each change to the attached
 * views. Append and RemoveItem wrap their change in the begin and end calls of Qt, SetText reports
 * a single cell, and Sort moves the items together with the persistent indexes. An item's position
 * changes with sorting and removal, while its row number stays the same, so callers translate with
 * ItemOfRow and ItemAt.
 */
#include "monitors/statistics/stat_list_model.h"

#include <algorithm>
#include <numeric>

#include "common/res_text.h"
#include "monitors/statistics/stat_texts.h"

namespace vx::ui {

namespace {
// Indexed by column, so the order must match the column numbers the view passes to SetText.
constexpr uint32_t kHeaders[kStatColumns] = {
    stat_ids::kColName,       stat_ids::kColLevel,        stat_ids::kColMark,
    stat_ids::kColValue,      stat_ids::kColLastReset,    stat_ids::kColDifference,
    stat_ids::kColSnapshotTime, stat_ids::kColFirst,      stat_ids::kColLast};
}  // namespace

CStatListModel::CStatListModel(QObject* parent) : QAbstractTableModel(parent) {}

// A valid parent is a cell, and cells have no children in a flat table.
int CStatListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int CStatListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kStatColumns; }

QVariant CStatListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= ItemCount() || index.column() >= kStatColumns) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
    return items_[static_cast<std::size_t>(index.row())].texts[static_cast<std::size_t>(index.column())];
  // Column 2 holds the one-character mark and is centred, as is its header.
  if (role == Qt::TextAlignmentRole)
    return index.column() == 2 ? int(Qt::AlignHCenter | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

QVariant CStatListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kStatColumns) return {};
  if (role == Qt::DisplayRole) return ResText(kHeaders[section]);
  if (role == Qt::TextAlignmentRole) return int((section == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
  return {};
}

// A linear search, because sorting would outdate a stored position.
int CStatListModel::ItemOfRow(int row) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].row == row) return static_cast<int>(i);
  return -1;
}

// Out-of-range arguments give an empty text, so the -1 of ItemOfRow may be passed straight in.
QString CStatListModel::Text(int item, int column) const {
  if (item < 0 || item >= ItemCount() || column < 0 || column >= kStatColumns) return {};
  return items_[static_cast<std::size_t>(item)].texts[static_cast<std::size_t>(column)];
}

void CStatListModel::SetText(int item, int column, const QString& text) {
  if (item < 0 || item >= ItemCount() || column < 0 || column >= kStatColumns) return;
  QString& t = items_[static_cast<std::size_t>(item)].texts[static_cast<std::size_t>(column)];
  // An unchanged text sends no signal, which spares the views a repaint on each refresh.
  if (t == text) return;
  t = text;
  const QModelIndex i = index(item, column);
  emit dataChanged(i, i, {Qt::DisplayRole});
}

int CStatListModel::Append(int row, const QString& name) {
  const int at = ItemCount();
  beginInsertRows({}, at, at);
  // The other eight texts stay empty until the view writes them.
  Item item;
  item.row = row;
  item.texts[0] = name;
  items_.push_back(std::move(item));
  endInsertRows();
  return at;
}

void CStatListModel::RemoveItem(int item) {
  if (item < 0 || item >= ItemCount()) return;
  beginRemoveRows({}, item, item);
  items_.erase(items_.begin() + item);
  endRemoveRows();
}

void CStatListModel::Sort(const std::function<bool(const Item&, const Item&)>& before) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  // Positions are sorted rather than items, so that the old place of each item is still known.
  // Equal items keep their present order; before must be a strict ordering.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return before(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
  });
  std::vector<int> newPlace(items_.size());
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The inverse of order: {2, 0, 1} puts old item 2 first and gives newPlace {1, 2, 0}.
    newPlace[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    // Moving is possible only now, as the comparison above needed the items intact.
    sorted.push_back(std::move(items_[static_cast<std::size_t>(order[i])]));
  }
  items_ = std::move(sorted);
  // Read after layoutAboutToBeChanged, since views may create persistent indexes in answer to that
  // signal.
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from)
    to.push_back(i.row() < static_cast<int>(newPlace.size()) ? index(newPlace[static_cast<std::size_t>(i.row())], i.column())
                                                             : QModelIndex());
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace vx::ui
