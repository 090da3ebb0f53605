// The protocol monitor window: toolbar, menu and keys, the list, the slider
// bar with the page buttons, and status panes; it starts, stops and clears
// the monitor's recording into the element ring and chooses the page that
// its update machine fills. Commands whose dialogs belong to other windows
// (save, load, print, search, settings, recording filter, trigger, timed
// recording, synchronize to log, connect) are announced as signals.
//
// GUI thread only. Worker threads reach it through PostStatusRefresh
// (queued, one pending at a time).
#pragma once

#include <QMainWindow>

#include <atomic>
#include <map>
#include <memory>

#include "monitors/ape_monitor_state.h"
#include "monitors/ape_update_machine.h"

class QAction;
class QLabel;
class QPushButton;
class QSlider;
class CMyToolBarCtrl;
namespace vx::ui {
class CCommonStatusBar;
}

namespace vx {

class CApeListModel;
class CAPEListView;

class CAPEListWnd : public QMainWindow, public ApeUpdateHooks {
  Q_OBJECT

 public:
  // ring: the element ring shown (the program's ring when null).
  explicit CAPEListWnd(ApeRing* ring = nullptr, QWidget* parent = nullptr);
  ~CAPEListWnd() override;

  // Commands.
  void OnStartStop();
  void OnClearBuffer();
  void OnRefresh();
  void OnViewType(uint16_t typeBit);
  void OnRecordMode(uint32_t mode);
  void OnNewestVisible();
  void OnNodeIdMode(uint32_t mode);
  void OnPageBack();
  void OnPageForward();
  void OnSearchNextMarked() { QuickSearch(true); }
  void OnSearchPreviousMarked() { QuickSearch(false); }
  // Trace files and the text export ("txt"): the file dialog, then the file.
  void OnSaveTrace();
  void OnLoadTrace();
  bool SaveTraceTo(const QString& path);
  bool LoadTraceFrom(const QString& path);
  // The PAC detail of the element at ring index (a PAC with data).
  void OnPacDetail(uint32_t index);

  // Paging (mode 0 from the slider, 2 newest page, 3 from the oldest).
  void RefreshView(int mode) override;
  void RebuildFromSlider();
  void UpdateToolBarState() override;
  void UpdateSliderRange() override;
  void UpdateSliderSelection() override;
  void UpdateSliderPosition();
  void UpdateStatusIcons();
  void ScrollToEnd() override;
  // The pre-trigger buffer of PreTriggerApe elements (again after the
  // trigger settings changed).
  void AllocPreTriggerRing();
  // Shows the element at ring index f: selects its row, or pages there.
  void SelectAndShow(uint32_t f, uint32_t viewStart);

  // Any thread: the status panes are refreshed once on the GUI thread.
  void PostStatusRefresh();

  QAction* Action(uint32_t commandId) const;
  CAPEListView* View() const { return view_; }
  CApeListModel* Model() const { return model_; }
  ApeUpdateMachine& Machine() { return *machine_; }
  ApeMonitorState& State() { return state_; }
  QSlider* Slider() const { return slider_; }
  ui::CCommonStatusBar* StatusBar() const { return statusBar_; }
  uint16_t RememberedRecordFilter() const { return rememberedRecordFilter_; }
  // Status pane texts (their tooltips) 7, 9, 10, 11.
  QString PaneText(int pane) const;

 signals:
  void connectDisconnectRequested();
  void printRequested();
  void searchRequested();
  void settingsRequested();
  void recordingFilterRequested();
  void triggerRequested();
  void timedRecordingRequested();
  void syncToLogRequested();
  void helpRequested(const QString& topic);
  // The user was told something (text, caption); tests listen here.
  void informed(const QString& text, const QString& caption);
  // A PAC detail dialog opens (true) or has closed (false).
  void pacDetailOpen(bool open);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  struct Command;
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void BuildSliderBar();
  void BuildStatusBar();
  void Inform(uint32_t textId, uint32_t captionId);
  void InformText(const QString& text, uint32_t captionId);
  void SuspendUpdate();
  void ResetRing(bool rearmTrigger);
  void RequestRefill(uint32_t viewStart);
  bool TypeAt(uint32_t index, uint16_t& type) const;
  bool Filtered(uint32_t index) const;
  void QuickSearch(bool forward);
  bool Recording() const;

  ApeRing* ring_;
  ApeMonitorState state_;
  CApeListModel* model_ = nullptr;
  CAPEListView* view_ = nullptr;
  std::unique_ptr<ApeUpdateMachine> machine_;
  CMyToolBarCtrl* toolbar_ = nullptr;
  QSlider* slider_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  std::map<uint32_t, QAction*> actions_;
  ui::CCommonStatusBar* statusBar_ = nullptr;
  uint16_t rememberedRecordFilter_ = 0;
  uint16_t lastRebuildFilter_ = 0;
  std::atomic<bool> statusRefreshPending_{false};
};

}  // namespace vx
