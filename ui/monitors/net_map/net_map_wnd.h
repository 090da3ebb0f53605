// The net map: a window with the 16 x 16 map of node IDs, coloured by the
// nodes' states or, when a node statistic is selected, by that statistic in
// per cent of its largest value over the nodes.
//
// It follows the engine's notices (WM_NETMAP_UPDATE, the net map notices)
// through the Qt host, at most a few redraws a second, and refreshes itself
// once a second while open. A click or Enter on a node asks for the node's
// statistics window (nodeStatisticsRequested).
//
// Thread: the GUI thread.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <array>

#include "files/node_map.h"
#include "monitors/net_map/net_map_cell.h"
#include "network/node_figures.h"
#include "network/node_state.h"

class QAction;
class CMyToolBarCtrl;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vx::ui {

class CNetMapGrid;
class CQtHost;

class CNetMapWnd : public QMainWindow {
  Q_OBJECT

 public:
  explicit CNetMapWnd(CQtHost* host = nullptr, QWidget* parent = nullptr);
  // The open statistics windows of the nodes go with the net map.
  ~CNetMapWnd() override;

  // Copies the published node states and figures into the cells and redraws.
  void UpdateNodes();
  // Every out cell of a node without error becomes an empty grey cell.
  void OnClearInactive();
  void OnResetErrors();
  void OnAcknowledgeChanges();
  void OnKeepChanges();
  void SetDisplayMode(uint32_t mode);
  // The combo's selection: stored in NetMapDataSel (0 node states); the
  // window shows it when it hears of the change, as any other.
  void OnVisualizedDataSelChange(int selection);

  // Asks for a redraw; several asks within the cap become one.
  void RequestUpdate();

  const NetMapCell& Cell(int i) const { return cells_.at(static_cast<std::size_t>(i)); }
  QColor CellColor(int i) const;
  QString CellText(int i) const;
  QString QuickInfo(int i) const;
  CNetMapGrid* Grid() const { return grid_; }
  QComboBox* DataSelection() const { return dataSel_; }
  QLineEdit* MaximumEdit() const { return maximum_; }
  QAction* Action(uint32_t command) const;
  CMyToolBarCtrl* ToolBar() const { return toolBar_; }
  bool KeepChanges() const { return keepChanges_; }

 signals:
  void nodeStatisticsRequested(int node);
  void connectDisconnectRequested();
  void helpRequested(const QString& topic);

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  QWidget* BuildDialogBar();
  void ShowMaximum(const QString& text);
  void UpdateCommandStates();
  void OnCellActivated(int cell);
  // The block changed: the display mode, the visualized data (the combo, the
  // maximum, the colours), the tooltips and, in the mapping mode, the
  // descriptions of a changed node map follow it.
  void OnSettingsChanged();

  std::array<NetMapCell, kNetMapCells> cells_{};
  NodeTable states_{};
  NodeFigures figures_{};
  uint32_t displayMode_ = 0;
  int dataSelShown_ = 0;  // the visualized data the cells were last drawn for
  NodeMapTable aliasesShown_{};  // the descriptions of the mapping mode
  bool keepChanges_ = false;

  CNetMapGrid* grid_ = nullptr;
  QComboBox* dataSel_ = nullptr;
  QLabel* maximumLabel_ = nullptr;
  QLineEdit* maximum_ = nullptr;
  CMyToolBarCtrl* toolBar_ = nullptr;
  std::array<QAction*, 11> actions_{};
  QTimer capTimer_;      // the cap on redraws asked for by notices
  QTimer refreshTimer_;  // the periodic refresh
  bool updatePending_ = false;
};

// Registers the net map with the main dialog's monitor toggles.
void RegisterNetMapWindow();

}  // namespace vx::ui
