// The protocol monitor's list: a CListViewEx over CApeListModel. A click on
// the Sender or Receiver header asks the window to switch the node ID
// display. GUI thread only.
#pragma once

#include <optional>

#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/common/list_view_ex.h"

namespace vx::ui {

class CAPEListView : public CListViewEx {
  Q_OBJECT

 public:
  CAPEListView(CApeListModel* model, QWidget* parent = nullptr);

  CApeListModel* Model() const { return model_; }
  // The first selected row's element row (none for the end-of-buffer row).
  std::optional<ApeListRow> GetSelectedElement() const;
  // Selects the row showing the number and scrolls it into view.
  bool SelectRowByNumber(uint64_t number);
  void SelectRow(int row);
  // Columns by the settings, with their widths.
  void ApplyColumnSettings();
  // A column's width: its default, the time stamp column wide enough for a
  // whole time stamp (with its date when that is shown) in the list's font.
  int ColumnWidth(ApeColumn c) const;
  void ScrollToLastRow();

  // The time mark: a row's number and its element's time (0: no mark).
  void SetTimeMark(int row);
  uint64_t TimeMarkTime() const { return markTime_; }
  uint64_t TimeMarkNumber() const { return markNumber_; }
  // The context menu's disabled entry for a row: its time minus the mark's.
  QString TimeMarkText(int row) const;

 signals:
  void nodeIdColumnClicked();
  // A PAC with data was chosen for the detail view (ring index).
  void pacDetailRequested(uint32_t index);

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  // Enter opens the selected packet's detail; Shift+F10 the row's menu.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void OnHeaderClicked(int section);

  bool PacWithData(int row, uint32_t& index) const;
  // The detail of the first selected row's packet, when it has one.
  void OpenSelectedDetail();
  int FirstSelectedRow() const;

  CApeListModel* model_;
  uint64_t markNumber_ = 0;
  uint64_t markTime_ = 0;
};

}  // namespace vx::ui
