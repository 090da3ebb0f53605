// The statistics list of a statistics window: one item per statistics row
// whose display level is switched on, kept in step with the counters that
// the data fetch thread advances, and the user's operations on the
// counters: reset, snapshot (with the difference since it and the times of
// its first and last change), hold, display levels L0 to L3, sorting by any
// column, and the resets that reach the rows of all nodes.
//
// Operations are requests served by one refresh, UpdateStatistics: at once
// while no run is active, else at the next periodic refresh. Resets and
// snapshots of the counters go to the engine (RequestStatChange), which
// applies them between blocks during a run; until it has, the rows they
// touch keep their shown difference, and once it has, the view redraws in
// full. A new statistics reset generation (connect, mode change, run start)
// also redraws in full.
//
// Thread: the GUI thread.
#pragma once

#include <QTimer>
#include <array>
#include <cstdint>

#include "monitors/common/list_view_ex.h"
#include "monitors/statistics/stat_list_model.h"
#include "network/stat_entry.h"

namespace vx::ui {

using StatFlags = std::array<bool, kNodeStatRows>;

class CStatView : public CListViewEx {
  Q_OBJECT

 public:
  // node: the node of a node window (its rows of g_StatNode), -1 for the
  // global table.
  explicit CStatView(int node, QWidget* parent = nullptr);

  bool IsGlobal() const { return node_ < 0; }
  int Node() const { return node_; }
  int RowCount() const { return rowCount_; }
  const S_STAT_ENTRY* Rows() const { return rows_; }
  CStatListModel* Model() const { return model_; }

  // Columns, items for the rows at the level mask (the first selected), a
  // full first refresh and the sort 100 ms later.
  void OnInitialUpdate();
  bool Initialised() const { return !notInitialised_; }

  // Serves the requests and redraws.
  void UpdateStatistics();
  // From outside (run end, main window refreshes, record-file trailer):
  // ignored before the initial update.
  void RequestUpdate(bool forced);

  uint32_t LevelMask() const { return levelMask_; }
  void SetLevelMask(uint32_t mask) { levelMask_ = mask & 0xF; }
  void RequestRebuild() { rebuildRequest_ = true; }
  void RequestForcedRedraw() { forcedRedraw_ = true; }
  bool Held() const { return hold_; }

  // Commands.
  void OnResetSelected();
  void OnResetAll();
  void OnSnapshotSelected();
  void OnSnapshotAll();
  void OnLevel(int bit);
  void OnHold();
  void OnResetSelectedAllNodes();
  void OnResetAllItemsAllNodes();
  void ResetAllNodes();
  // A header click: the next sort key is stored; the lists re-sort when
  // they hear of it.
  void OnColumnClick(int column);

  // Another window's reset of all nodes: the flagged rows are reset.
  void ReceiveFlaggedReset(const StatFlags& flags);

  // The text of a table row's column, empty when the row has no item.
  QString RowText(int row, int column) const;
  // The table rows in list order.
  std::vector<int> RowsInListOrder() const;
  // Selects the items of these table rows (and only them).
  void SelectRows(std::initializer_list<int> rows);

 signals:
  void levelMaskChanged(uint32_t mask);
  void holdChanged(bool held);

 private:
  bool Idle() const;
  void ServeIfIdle();
  uint64_t RowMaskOf(bool all) const;
  // The engine asked to reset these rows; their reset, difference and
  // occurrence columns emptied.
  void ResetRows(uint64_t mask, uint64_t now);
  void TakeSnapshot(bool all, uint64_t now);
  void RequestRows(int kind, uint64_t mask, uint64_t now);
  void ClearTexts(uint64_t mask, std::initializer_list<int> columns, const QString& text);
  void Rebuild();
  void SortItems();
  int Compare(const CStatListModel::Item& a, const CStatListModel::Item& b) const;
  void Redraw(uint64_t now, bool forced);
  void ResetNodes(const StatFlags& flags, uint64_t now);
  // The block changed: a new sort key sorts the list again.
  void OnSettingsChanged();

  int node_;
  S_STAT_ENTRY* rows_;
  int rowCount_;
  CStatListModel* model_;
  QTimer sortTimer_;

  uint32_t levelMask_ = 1;
  uint32_t sortKey_ = 0;  // the key the list was last asked to sort by
  bool hold_ = false;
  bool forcedRedraw_ = false;
  bool resetSelectedRequest_ = false;
  bool resetAllRequest_ = false;
  bool snapshotSelectedRequest_ = false;
  bool snapshotAllRequest_ = false;
  bool sortRequest_ = false;
  bool rebuildRequest_ = false;
  bool flaggedResetRequest_ = false;
  StatFlags flags_{};
  bool notInitialised_ = true;

  uint64_t resetGeneration_ = 0;
  // Rows whose reset or snapshot the engine has not applied yet.
  uint64_t pendingRows_ = 0;
};

}  // namespace vx::ui
