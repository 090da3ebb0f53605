// The log window: toolbar, menu and keys, the page combo and the log file's
// name, the list of one page of the log, and the common status bar. Its
// update machine fills the list and follows new entries while a run writes
// them. The window loads another log for viewing (read-only, while idle),
// exports the log as text, prints the list, edits the log settings and the
// view filter, and synchronises with the protocol monitor (its command asks
// for the monitor's selected element; the main dialog, which owns both
// windows, answers with the element's time).
//
// GUI thread only. The engine reaches it through the host's LogReset
// notice; everything else follows from its update machine's ticks.
#pragma once

#include <QMainWindow>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "files/node_map.h"
#include "monitors/log/log_export.h"
#include "monitors/log/log_update_machine.h"

class QAction;
class QComboBox;
class QLineEdit;
class QPrinter;
class CMyToolBarCtrl;
namespace vx::ui {
class CCommonStatusBar;
}

namespace vx::ui {

class CLogListModel;
class CLogListView;

enum class LogSyncResult {
  Done,            // selected, or selected when its page is shown
  Nothing,         // nothing to synchronise with (empty log or ring)
  SelectFirst,     // nothing selected in the other window
  NotVisible,      // the entry is hidden by the view filter
  NotPossible,     // no element at or before the time
};

class CLogListWnd : public QMainWindow, public LogUpdateHooks {
  Q_OBJECT

 public:
  explicit CLogListWnd(QWidget* parent = nullptr);
  ~CLogListWnd() override;

  // Commands (the menu, the toolbar and the keys reach the same actions).
  void OnLoadLog();
  void OnSaveLog();
  void OnPrintLog();
  void OnSettings();
  void OnViewFilter();
  void OnNewestVisible();
  void OnNodeIdMode(uint32_t mode);
  void OnPageSelChange(int index);

  // The work of the commands without their dialogs.
  bool LoadLog(const QString& path);
  LogExportResult SaveLog(const QString& path);
  // selection: the rows from the first to the last selected one.
  bool PrintLog(QPrinter& printer, bool selection);
  void ApplyViewFilter(uint32_t filter);
  // Selects the entry of a time (the protocol monitor's selected element).
  LogSyncResult SyncToTime(uint64_t time);
  // The synchronisation to the protocol monitor with the time of its
  // selected element; without one the user is told to select one first
  // (SelectFirst).
  LogSyncResult SyncToSelectedElement(std::optional<uint64_t> time);
  // The time of the selected entry (0 when it has none), none without a
  // selection: the protocol monitor's synchronisation to the log.
  std::optional<uint64_t> GetSelectedEntryTime() const;

  // The engine reopened the log (a run start): list and pages from entry 0.
  void OnLogReset(int generation);

  // LogUpdateHooks.
  void UpdatePageCombo() override;
  void ClearPageCombo() override;
  void ShowNewestPage() override;
  void UpdateToolbar() override;

  QAction* Action(uint32_t commandId) const;
  CLogListView* View() const { return view_; }
  CLogListModel* Model() const { return model_; }
  LogUpdateMachine& Machine() { return *machine_; }
  QComboBox* PageCombo() const { return pageCombo_; }
  QLineEdit* FileNameEdit() const { return fileName_; }
  ui::CCommonStatusBar* StatusBar() const { return statusBar_; }
  static QString PageText(uint64_t firstTime, uint64_t lastTime);

 signals:
  void connectDisconnectRequested();
  void helpRequested(const QString& topic);
  // "Synchronize to protocol monitor": answered with SyncToSelectedElement.
  void syncToProtocolMonitorRequested();
  // The user was told something (text, caption); tests listen here.
  void informed(const QString& text, const QString& caption);

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  QWidget* BuildDialogBar();
  void Inform(uint32_t textId, uint32_t captionId);
  void ShowFileName(const QString& text);
  bool Idle() const;
  // The block changed: the toolbar, the tooltips, the file name and, where
  // the node-ID display, the view filter or the aliases it shows changed,
  // the list follow it.
  void OnSettingsChanged();

  // What the window shows of the block, to see what a change touched.
  struct Shown {
    uint32_t idMode = 0;
    uint32_t viewFilter = 0;
    bool autoScroll = false;
    std::string fileName;
    NodeMapTable aliases{};  // the descriptions the node IDs may show
  };
  Shown shown_;

  CLogListModel* model_ = nullptr;
  CLogListView* view_ = nullptr;
  std::unique_ptr<LogUpdateMachine> machine_;
  CMyToolBarCtrl* toolbar_ = nullptr;
  QComboBox* pageCombo_ = nullptr;
  QLineEdit* fileName_ = nullptr;
  ui::CCommonStatusBar* statusBar_ = nullptr;
  std::map<uint32_t, QAction*> actions_;
};

}  // namespace vx::ui
