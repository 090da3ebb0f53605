// The fingerprint window: creates a fingerprint of the running network with
// a progress bar, shows it in its list, saves it, loads one, compares it with
// a reference from a file (the list then shows the result in its colours),
// prints the list and chooses how node IDs are shown.
//
// Two modes: list mode, and creating mode while the engine samples a running
// capture or replay (the progress bar shows under the toolbar). Creating mode
// ends at 100 %, with Cancel, with F2, and at the end of the run.
//
// Thread: the GUI thread. The engine's progress and the run's end arrive as
// host notices (FingerprintProgress, FingerprintCancelCreation); a 100 ms
// timer also follows the progress and redraws the status bar.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <map>
#include <vector>

#include "files/node_map.h"
#include "fingerprint/fingerprint.h"

class QAction;
class QProgressBar;
class CMyToolBarCtrl;

namespace vx::ui {
class CCommonStatusBar;
class CQtHost;
}  // namespace vx::ui

namespace vx::ui {

class CFingerPrintView;

class CFingerPrintWnd : public QMainWindow {
  Q_OBJECT

 public:
  explicit CFingerPrintWnd(ui::CQtHost* host = nullptr, QWidget* parent = nullptr);
  ~CFingerPrintWnd() override;

  // Commands.
  void OnCreateFingerPrint();
  void OnLoadFingerPrint();
  void OnSaveFingerPrint();
  void OnCompareFingerPrint();
  void OnPrint();
  void OnFingerPrintInfo();
  void OnHelpTopic();
  void OnCancelFingerPrint() { CancelCreation(); }
  // 0 decimal, 1 hexadecimal, 2 mapping.
  void OnNodeIdMode(uint32_t mode);
  void OnConnectDisconnect();

  // Ends a running creation (the run ended, F2, Cancel, closing). A creation
  // that the engine has already completed is shown rather than dropped.
  void CancelCreation();
  // The progress step of the timer: the bar follows the engine; at 100 the
  // list shows the new fingerprint.
  void OnProgressStep();

  void UpdateToolbar();
  void UpdateTitle();

  bool IsCreatingMode() const { return creating_; }
  CFingerPrintView* View() const { return view_; }
  QProgressBar* ProgressBar() const { return progress_; }
  QAction* Action(uint32_t commandId) const;
  QString CurrentFileName() const { return currentFile_; }
  QString ReferenceFileName() const { return referenceFile_; }
  QString BaseTitle() const { return baseTitle_; }

 signals:
  void connectDisconnectRequested();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void Relayout();
  void LeaveCreatingMode();
  void FinishCreation();
  void ShowFingerPrintList(const std::vector<S_FINGERPRINT>& list);
  void ShowCompareResult(const std::vector<S_FINGERPR_RESULT>& result);
  void Tell(const QString& text);
  QString ChooseFingerPrintFile(bool save);
  void UpdateMaximumWidth();
  // The block changed: the node-ID buttons, the list's node IDs and the
  // tooltips follow it.
  void OnSettingsChanged();

  CFingerPrintView* view_ = nullptr;
  CMyToolBarCtrl* toolbar_ = nullptr;
  QWidget* dialogBar_ = nullptr;
  QProgressBar* progress_ = nullptr;
  ui::CCommonStatusBar* statusBar_ = nullptr;
  std::map<uint32_t, QAction*> actions_;
  QTimer timer_;
  QString baseTitle_;
  QString currentFile_;
  QString referenceFile_;
  uint32_t idModeShown_ = 0;     // the node-ID display the list's texts are in
  NodeMapTable aliasesShown_{};  // the descriptions of the mapping mode
  bool creating_ = false;        // creating mode
  bool awaitingResult_ = false;  // this window started the engine's creation
  bool destroying_ = false;
};

// Registers the fingerprint window with the main dialog's monitor toggles.
void RegisterFingerPrintWindow();

}  // namespace vx::ui
