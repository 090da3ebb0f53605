// The protocol monitor window: toolbar, menu and keys, the list, the slider
// bar with the page buttons, and status panes; it starts, stops and clears
// the monitor's recording into the element ring and chooses the page that
// its update machine fills. Search, settings, printing and the timed
// recording open their dialogs here; commands whose dialogs belong to other
// windows (save, load, recording filter, trigger, synchronize to log,
// connect) are announced as signals.
//
// The window changes the parameter block only through CommitSettings and
// shows what the block holds whenever a change is announced, its own changes
// included: the toolbar's check states, the columns, the rows' texts, the
// list's contents (refilled only when a value they depend on changed), the
// status panes and the pre-trigger buffer.
//
// GUI thread only. Worker threads reach it through PostStatusRefresh
// (queued, one pending at a time).
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <map>
#include <memory>

#include "core/parameters.h"
#include "files/node_map.h"
#include "monitors/protocol_monitor/ape_monitor_state.h"
#include "monitors/protocol_monitor/ape_search.h"
#include "monitors/protocol_monitor/ape_update_machine.h"

class QAction;
class QLabel;
class QPushButton;
class QSlider;
class QPrinter;
class CMyToolBarCtrl;
namespace vx::ui {
class CCommonStatusBar;
enum class SettingsGroup;
}

namespace vx::ui {

class CApeListModel;
class CAPEListView;
class CAPESearch;
class CAPESliderDlgBar;
class CApeSlider;

// The time the monitor's timed recording is judged at (50 ns ticks).
uint64_t ApeTimedReferenceTicks();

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
  // Search, settings, printing and timed recording (ape_list_wnd_tools.cpp).
  void OnSearch();
  void RunSearch(const ApeSearchCriteria& criteria);
  const ApeSearchCriteria& SearchCriteria() const { return searchCriteria_; }
  CAPESearch* SearchDialog() const;
  void OnSettings();
  // Takes over the settings dialog's values (the dialog's OK).
  void ApplySettings(uint32_t bufferSize, uint32_t maxView, bool maxViewIsBufferSize, uint16_t interval,
                     bool timedUpdate, bool timestamp, bool timediff, bool withDate, bool followsConnect);
  void OnPrint();
  // Prints the shown page, or the selected rows (selection), on the printer.
  // False when "Selection" was chosen without a selected row.
  bool PrintRows(QPrinter& printer, bool selection);
  // The print's document name and the PDF file name offered (from the
  // window and the trace file loaded last, if any).
  QString PrintDocumentName() const;
  QString PrintFileProposal() const;
  void OnTimedRecording();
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
  // The pre-trigger buffer of PreTriggerApe elements.
  void AllocPreTriggerRing();
  // Shows the block's values (ape_list_wnd_settings.cpp): what depends on a
  // value that changed since it was last shown is made again; the rest is
  // set as it is, which changes nothing when it shows the value already.
  // Never writes the block.
  void FollowSettings();
  // Shows the element at ring index f: selects its row, or pages there.
  void SelectAndShow(uint32_t f, uint32_t viewStart);

  // Any thread: the status panes are refreshed once on the GUI thread.
  void PostStatusRefresh();

  QAction* Action(uint32_t commandId) const;
  CAPEListView* View() const { return view_; }
  CApeListModel* Model() const { return model_; }
  ApeUpdateMachine& Machine() { return *machine_; }
  ApeMonitorState& State() { return state_; }
  QSlider* Slider() const;
  CAPESliderDlgBar* SliderBar() const { return sliderBar_; }
  // The elements that passed the view filter at the last slider range update.
  uint64_t KeptCount() const { return keptCount_; }
  ui::CCommonStatusBar* StatusBar() const { return statusBar_; }
  uint16_t RememberedRecordFilter() const { return rememberedRecordFilter_; }
  // Status pane texts (their tooltips) 7, 9, 10, 11.
  QString PaneText(int pane) const;

 signals:
  void connectDisconnectRequested();
  void recordingFilterRequested();
  void triggerRequested();
  void syncToLogRequested();
  void helpRequested(const QString& topic);
  // The user was told something (text, caption); tests listen here.
  void informed(const QString& text, const QString& caption);
  // A PAC detail dialog opens (true) or has closed (false).
  void pacDetailOpen(bool open);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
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
  uint64_t CountFiltered(uint32_t from, uint32_t n) const;
  uint64_t CountKept();
  uint32_t LastPageStart(uint32_t rows) const;
  void RecreateRing(uint32_t capacity);
  // The list again after the view changed (view filter, row limit).
  void RebuildForView(const S_PARAMETERS& p);

  ApeRing* ring_;
  ApeMonitorState state_;
  CApeListModel* model_ = nullptr;
  CAPEListView* view_ = nullptr;
  std::unique_ptr<ApeUpdateMachine> machine_;
  CMyToolBarCtrl* toolbar_ = nullptr;
  CAPESliderDlgBar* sliderBar_ = nullptr;
  CApeSlider* slider_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  std::map<uint32_t, QAction*> actions_;
  ui::CCommonStatusBar* statusBar_ = nullptr;
  uint16_t rememberedRecordFilter_ = 0;
  uint16_t lastRebuildFilter_ = 0;
  uint64_t keptCount_ = 0;
  // The last count of kept elements: while the ring only grows from the same
  // oldest slot (no wrap, no clear), the next count reads just the newer ones.
  struct KeptTally {
    uint32_t first = 0;
    uint32_t n = 0;
    uint64_t kept = 0;
    uint16_t viewFilter = 0;
    uint16_t recordFilter = 0;
    uint64_t firstSerial = 0;
    uint64_t lastSerial = 0;
  } keptCache_;
  // What the list and its texts show of the block: a change of one of these
  // makes the rows or their texts again.
  struct ShownSettings {
    uint16_t viewFilter = 0;
    uint32_t maxView = 0;
    uint32_t nodeIdMode = 0;
    bool timestamp = false;
    bool timediff = false;
    bool withDate = false;
    bool autoScroll = false;
    NodeMapTable alias{};  // the descriptions, while they are shown
  } shown_;
  static ShownSettings ShownOf(const S_PARAMETERS& p);
  uint16_t preTriggerSlots_ = 0;  // the size the pre-trigger buffer was made for
  uint64_t settingsRebuilds_ = 0;  // lists rebuilt because a setting changed
  bool programRing_ = false;  // the program's ring: re-created when its size changes
  ApeSearchCriteria searchCriteria_;
  QString loadedTrace_;  // the trace file the ring holds, if any
  QPointer<CAPESearch> search_;  // cleared when the dialog goes
  std::atomic<bool> statusRefreshPending_{false};
};

}  // namespace vx::ui
