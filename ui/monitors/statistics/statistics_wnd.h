// The statistics windows: the global one (the 43 global rows; opened and
// closed by the main dialog's "Global statistics" box) and one per node (the
// node's 47 rows; opened from the net map). Each holds the toolbar, the
// statistics list (CStatView, which does the counting work) and the common
// status bar; the window handles its menu and keys, placement and display
// levels kept across openings, connect and disconnect (F2), help, closing
// and the export.
//
// It follows the engine's refresh messages through the Qt host: the global
// window WM_GLOBAL_STAT_UPDATE, the node windows WM_NODE_STAT_UPDATE, all of
// them the last refresh at the end of a run.
//
// Thread: the GUI thread.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <map>

#include "core/parameters.h"

class QAction;
class CMyToolBarCtrl;

namespace vx::ui {

class CStatView;

class CStatisticsWnd : public QMainWindow {
  Q_OBJECT

 public:
  // node: 0 to 255 for a node window, -1 for the global window.
  explicit CStatisticsWnd(int node = -1, QWidget* parent = nullptr);
  ~CStatisticsWnd() override;

  bool IsGlobal() const { return node_ < 0; }
  int Node() const { return node_; }
  CStatView* View() const { return view_; }
  CMyToolBarCtrl* ToolBar() const { return toolBar_; }

  // The level mask into the view, the rows rebuilt and redrawn; the level
  // buttons follow. The block's levels are shown this way whenever they
  // change; the level commands change the block.
  void SetDisplayLevels(uint16_t levels);
  uint16_t GetDisplayLevels() const;
  // The snapshot toolbar buttons: disabled while idle, enabled while a run
  // is active (menu and keys always work).
  void UpdateSnapshotButtons();
  // A refresh from outside (a record file's statistics were read).
  void RequestRefresh(bool forced);

  // The command's menu action; ToolBarAction: the button's (the snapshot
  // buttons have their own).
  QAction* Action(uint32_t command) const;
  QAction* ToolBarAction(uint32_t command) const;

  // The export command: the levels (and format) dialog, the file dialog,
  // then ExportToFile.
  void OnExport();
  // Writes the export by the stored export settings to path (one file per
  // node for format 1).
  void ExportToFile(const QString& path);

 signals:
  // A write failure that was (or, offscreen, would be) shown in a box.
  void errorReported(const QString& text);
  void helpRequested(const QString& topic);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void StorePlacement();
  // A level command: the window's stored levels with the bit switched over.
  void OnLevel(int bit);
  // The block changed: the levels and the tooltips follow it.
  void OnSettingsChanged();
  uint16_t StoredLevels(const S_PARAMETERS& p) const;
  void ReportWriteFailure(bool owned);

  int node_;
  CStatView* view_ = nullptr;
  CMyToolBarCtrl* toolBar_ = nullptr;
  std::map<uint32_t, QAction*> actions_;
  std::map<uint32_t, QAction*> toolBarActions_;
};

// The window of a node, opened (at its stored rectangle and levels) or, when
// open, brought to the top.
CStatisticsWnd* OpenNodeStatisticsWnd(int node);
// The open window or view of a node; null while closed.
CStatisticsWnd* NodeStatisticsWnd(int node);
CStatView* NodeStatisticsView(int node);
// Every node window closed at once (the net map goes).
void CloseAllNodeStatisticsWnds();

// Registers the global statistics window with the main dialog's monitor
// toggles.
void RegisterStatisticsWindows();

}  // namespace vx::ui
