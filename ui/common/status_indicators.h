// The indicator refreshers and the load bars: what the engine's notices
// (WindowNotice::Indicator, WindowNotice::SramLoad) and the main window's
// refresh messages (WM_INDICATORS_UPDATE, WM_SRAM_LOAD_UPDATE) do.
//
// One hub for the process holds the copies of the indicators last drawn and
// the open status bars; a refresher redraws its pane in every open bar. A
// timer repeats the change-driven refreshers while a bar is open, so a
// change whose notice was coalesced away is drawn all the same.
//
// Thread: the GUI thread. A call from another thread is queued to it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <cstdint>

#include "common/status_pane_look.h"
#include "core/host.h"

class QProgressBar;

namespace vx::ui {

class CCommonStatusBar;

// The adapter buffer load on two bars (range 0 to 255): the current bar
// shows the highest load since the previous refresh, the other the peak
// since "Reset".
class CSramLoadBars : public QObject {
  Q_OBJECT

 public:
  CSramLoadBars(QProgressBar* current, QProgressBar* peak, QObject* parent = nullptr);

  // Current := g_SramLoad (taken and zeroed in one exchange), peak := g_SramPeak.
  void Update();
  // "Reset": the peak is zeroed; while idle both bars are redrawn at once,
  // during a run the next refresh shows it.
  void ResetPeak();

 private:
  QPointer<QProgressBar> current_;
  QPointer<QProgressBar> peak_;
};

class CStatusIndicators : public QObject {
  Q_OBJECT

 public:
  static CStatusIndicators& Instance();

  // The state the panes are drawn from. The record file's timed recording is
  // copied under ParamsMutex when it is free at once, otherwise the copy of
  // the previous call is used (and the timer draws pane 6 again soon).
  StatusSnapshot Snapshot();

  // Redraws pane 0..8 in every open bar by the refresher's rule: panes 1 to
  // 5 only when their flag differs from the copy last drawn (pane 1 also when
  // the active-node count changed), or when forced (panes 1 to 3); the others
  // always.
  void UpdateIndicator(int pane, bool force = false);
  // WM_INDICATORS_UPDATE: panes 1, 2, 3 without force, then 4 and 5.
  void UpdateChangedIndicators();
  // Every pane of every bar, the drawn copies taken anew.
  void UpdateAll();

  // The engine's notices; true when handled here.
  bool OnNotice(vx::WindowNotice notice, int32_t arg = 0, int32_t arg2 = 0);
  // The main window's refresh messages; true when handled here.
  bool OnPost(uint32_t message);

  void SetLoadBars(CSramLoadBars* bars);
  void UpdateSramLoad();

  // Bars register themselves while they exist.
  void Register(CCommonStatusBar* bar);
  void Unregister(CCommonStatusBar* bar);
  int BarCount() const { return static_cast<int>(bars_.size()); }

  // Forgets the copies last drawn (tests).
  void ResetDrawnCopies();

 signals:
  // A pane was redrawn by its refresher: windows with more to do (the
  // statistics windows' snapshot buttons for panes 0 and 7) connect here.
  void indicatorRedrawn(int pane);
  // The click actions of every bar (see CCommonStatusBar).
  void connectDisconnectRequested(QWidget* askingWindow);
  void recordTimeSettingsRequested();
  void triggerSettingsRequested();
  void apeTimedRecordingRequested();

 private:
  explicit CStatusIndicators(QObject* parent);
  bool OnGuiThread() const;
  void RedrawPane(int pane);
  void Poll();

  struct Drawn {
    uint32_t netStatus = 0;
    uint32_t activeNodes = 0;
    uint32_t timeoutSeen = 0;
    uint32_t reconSeen = 0;
    uint32_t dataOverflowSeen = 0;
    uint32_t fpgaErrorSeen = 0;
  } drawn_;
  S_TIMED_RECORDING lastTimed_{};
  QVector<CCommonStatusBar*> bars_;
  QPointer<CSramLoadBars> loadBars_;
  QTimer poll_;
};

}  // namespace vx::ui
