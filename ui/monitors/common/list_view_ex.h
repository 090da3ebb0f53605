// The report list of the monitor windows (protocol monitor, log, statistics,
// fingerprint): a table view over a model that formats rows on demand, with
// rows of one fixed height, selection across the whole row, cell texts that
// do not fit their column shortened with "...", and the list's own drawing
// of highlight, icon and focus frame. GUI thread only.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

class QFontMetrics;

class CListViewEx : public QTableView {
  Q_OBJECT

 public:
  explicit CListViewEx(QWidget* parent = nullptr);

  bool IsFullRowSelect() const { return true; }
  // A selected row stays highlighted while the list has no focus.
  void SetShowSelectionAlways(bool on);
  bool ShowSelectionAlways() const { return showSelAlways_; }

  // Column widths in pixels, in column order (columns past the list keep
  // theirs).
  void SetColumnWidths(const QList<int>& widths);

  // The rows that fit the list's page.
  int RowsPerPage() const;

  // The text unchanged when it fits width with margin, else cut from the end
  // until it fits with "..." appended; at least one character remains.
  static QString FitTextToWidth(const QFontMetrics& fm, const QString& text, int width, int margin);

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  bool showSelAlways_ = false;
};

// Draws the cells of a CListViewEx.
class CListViewExDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit CListViewExDelegate(CListViewEx* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  CListViewEx* view_;
};
