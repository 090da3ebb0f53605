// Connect and disconnect: the one operation that starts a run (online capture
// or replay) when the system is idle and stops the running one otherwise,
// reached from "&Connect", F2, a click on status pane 0 and a plug-in's
// request. The start itself is the engine's StartRun (shared with the program
// without windows); this control adds what the windows show around it. The
// run's end arrives as IHost::RunFinished (queued to the GUI thread by the Qt
// host) and returns the windows to idle.
//
// Thread: the GUI thread only. A stop never waits: it sets the stop flag,
// disables the run controls and shows "Please wait...."; the rest follows
// when the run has finished.
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

#include "acquisition/run_start.h"

namespace vx::ui {

class CQarnDlg;
class CQtHost;

// What the windows tell the user about a refused start (the engine's text,
// in a box owned by the main dialog); nothing when the user knows already.
void TellRunStartFailure(const RunStartResult& result);

class CConnectControl : public QObject {
  Q_OBJECT

 public:
  CConnectControl(CQarnDlg* dialog, CQtHost* host);

  // Starts a run when idle, otherwise asks the running one to stop. Ignored
  // while a start or a stop is under way. askingWindow owns the "Please
  // wait...." window of a stop (null: the main dialog).
  void ConnectDisconnect(QWidget* askingWindow = nullptr);
  // Stops the run going: the rest comes with its "finished".
  void Stop(QWidget* askingWindow);
  // The window part of a run's end (the engine's part has already run).
  void OnRunFinished();
  // A plug-in's run-control request: the same toggle.
  void OnRunControlRequest(int slot);

  bool Starting() const { return starting_; }
  bool Stopping() const { return stopping_; }
  // The "Please wait...." window of a stop, while shown.
  QWidget* StopInfoWindow() const { return stopInfo_; }

  // The disk query (tests inject sizes).
  using DiskQuery = RunStartOptions::DiskQuery;
  void SetDiskQuery(DiskQuery query) { diskQuery_ = query; }
  // Whether a Shift key is held at a replay's start (tests inject it).
  using ShiftQuery = bool (*)();
  void SetShiftQuery(ShiftQuery query) { shiftQuery_ = query; }

 signals:
  // A run started (after the thread is running) or ended (after the windows
  // were returned to idle).
  void runStarted();
  void runEnded();

 private:

  CQarnDlg* dialog_;
  DiskQuery diskQuery_;
  ShiftQuery shiftQuery_;
  bool starting_ = false;
  bool stopping_ = false;
  QPointer<QWidget> stopInfo_;
};

}  // namespace vx::ui
