// The log window's list: a CListViewEx over CLogListModel with the six
// columns of a log entry and its class icon. It selects a row by entry
// number, gives the time of the selected entry, keeps a time mark (context
// menu), asks the window to cycle the node-ID display from the sender and
// receiver headers, and prints its rows.
//
// GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "monitors/common/list_view_ex.h"
#include "monitors/log/log_list_model.h"

class QPrinter;

namespace vx::ui {

class CLogListView : public CListViewEx {
  Q_OBJECT

 public:
  explicit CLogListView(CLogListModel* model, QWidget* parent = nullptr);

  CLogListModel* Model() const { return model_; }

  // When the number lies between the first and the last row's numbers and a
  // row shows it: that row alone selected and scrolled into view.
  bool SelectByNumber(uint32_t number);
  void SelectRow(int row);
  // The time of the first selected row's entry (0 when it has none); no
  // value without a selection.
  std::optional<uint64_t> GetSelectedEntryTime() const;
  int FirstSelectedRow() const;
  int LastSelectedRow() const;
  void ScrollToLastRow();

  // The time mark: a row's entry number and time (0: no mark).
  void SetTimeMark(int row);
  uint64_t TimeMarkTime() const { return markTime_; }
  uint32_t TimeMarkNumber() const { return markNumber_; }
  // The context menu's disabled entry: the row's time minus the mark's.
  QString TimeMarkText(int row) const;

  enum class PrintResult { Printed, NothingSelected, NoInit, NoPage };
  // Prints the selected range (first to last selected row) or the rows
  // visible in the window.
  PrintResult PrintRows(QPrinter& printer, bool selectionOnly);
  // The printed lines of the header and of a row.
  QString PrintHeaderLine() const;
  QString PrintRowLine(int row) const;

 signals:
  void nodeIdColumnClicked();

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  CLogListModel* model_;
  uint32_t markNumber_ = 0;
  uint64_t markTime_ = 0;
};

}  // namespace vx::ui
