// The items of a statistics view: one per shown statistics row, each with
// the nine texts the view last wrote into its columns. The view decides
// when a text changes; the model only keeps and shows them.
// Thread: the GUI thread.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace vx::ui {

inline constexpr int kStatColumns = 9;

class CStatListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  struct Item {
    int row = 0;  // index into the view's table
    std::array<QString, kStatColumns> texts;
  };

  explicit CStatListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  int ItemCount() const { return static_cast<int>(items_.size()); }
  const Item& ItemAt(int item) const { return items_.at(static_cast<std::size_t>(item)); }
  // The item of a table row, -1 when the row has none.
  int ItemOfRow(int row) const;
  QString Text(int item, int column) const;
  void SetText(int item, int column, const QString& text);

  // Appends an item for the row with its name as the first text.
  int Append(int row, const QString& name);
  void RemoveItem(int item);
  // Reorders the items: before(a, b) is true when a is to come first.
  // Selection and current item follow their items.
  void Sort(const std::function<bool(const Item&, const Item&)>& before);

 private:
  std::vector<Item> items_;
};

}  // namespace vx::ui
