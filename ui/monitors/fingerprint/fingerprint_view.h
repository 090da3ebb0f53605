// The fingerprint list: one row per pair of nodes, either a plain
// fingerprint (list mode) or a comparison with a reference (compare mode),
// drawn with the colours of the result. The model owns the row records; the
// window fills and empties it.
//
// Thread: the GUI thread.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <vector>

#include "fingerprint/fingerprint.h"
#include "monitors/common/list_view_ex.h"

namespace vx::ui {

class CFingerPrintModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit CFingerPrintModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Set before rows are inserted (list mode: all within, no compare mode).
  void SetFlags(bool allWithin, bool compareMode);
  bool AllWithin() const { return allWithin_; }
  bool CompareMode() const { return compareMode_; }

  void DeleteAllItems();
  // Appends the rows; false when there are none.
  bool Append(std::vector<S_FINGERPR_RESULT> rows);
  const S_FINGERPR_RESULT* Row(int row) const;
  // The cell texts make themselves again (display mode changed).
  void InvalidateTexts();

 private:
  std::vector<S_FINGERPR_RESULT> rows_;
  bool allWithin_ = true;
  bool compareMode_ = true;
};

class CFingerPrintView : public CListViewEx {
  Q_OBJECT

 public:
  explicit CFingerPrintView(QWidget* parent = nullptr);

  CFingerPrintModel* Model() const { return model_; }
  // The selected rows' range: first and last selected row (-1 when none).
  std::pair<int, int> SelectedRange() const;
  // The rows the list shows now: the top visible row and how many fit.
  std::pair<int, int> VisibleRange() const;

 private:
  CFingerPrintModel* model_;
};

// Draws a row as the fingerprint list does: its own backgrounds, the
// selection colour across the row, texts centred and shortened with "...".
class CFingerPrintDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vx::ui
