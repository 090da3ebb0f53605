// The part a monitor list's model shares with the other monitors' lists:
// the row a synchronisation with another window asked for. The row is
// selected once it is shown, or the asking window is told that the view
// filter hides it.
//
// GUI thread only.
#pragma once

#include <QAbstractTableModel>

#include <algorithm>
#include <cstdint>

namespace vx::ui {

class SyncListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

 signals:
  // The synchronisation target's row was added (row index).
  void rowSelectRequested(int row);
  // The synchronisation target is hidden by the view filter.
  void syncItemNotVisible();

 protected:
  // The target's row was staged: it is selected once it is shown.
  void SelectWhenShown(int row) { selectPending_ = row; }
  void ForgetSelection() { selectPending_ = -1; }
  // Asks for the staged row's selection once it is among the shown rows.
  void AnnounceSelection(int shownRows);

  // The row of a number among rows whose numbers (numberOf) rise, or -1.
  template <class Rows, class NumberOf>
  static int RowOfNumber(const Rows& rows, uint64_t number, NumberOf numberOf) {
    const auto it = std::partition_point(rows.begin(), rows.end(),
                                         [&](const auto& r) { return uint64_t{numberOf(r)} < number; });
    if (it == rows.end() || uint64_t{numberOf(*it)} != number) return -1;
    return static_cast<int>(it - rows.begin());
  }

 private:
  int selectPending_ = -1;
};

}  // namespace vx::ui
