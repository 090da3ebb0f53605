// The protocol monitor's list: a CListViewEx over CApeListModel. A click on
// the Sender or Receiver header asks the window to switch the node ID
// display. GUI thread only.
#pragma once

#include <optional>

#include "monitors/ape_list_model.h"
#include "monitors/list_view_ex.h"

namespace vx {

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
  void ScrollToLastRow();

 signals:
  void nodeIdColumnClicked();

 private:
  void OnHeaderClicked(int section);

  CApeListModel* model_;
};

}  // namespace vx
