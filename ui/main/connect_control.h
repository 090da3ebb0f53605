// Connect and disconnect: the one operation that starts a run (online capture
// or replay) when the system is idle and stops the running one otherwise,
// reached from "&Connect", F2, a click on status pane 0 and a plug-in's
// request. The run's end arrives as IHost::RunFinished (queued to the GUI
// thread by the Qt host) and returns the windows to idle.
//
// Thread: the GUI thread only. A stop never waits: it sets the stop flag,
// disables the run controls and shows "Please wait...."; the rest follows
// when the run has finished.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/system_info.h"

namespace vx::ui {

class CQarnDlg;
class CQtHost;

// The disk check before a recording run.
enum class DiskVerdict {
  Enough,    // start without a word
  Low,       // below 20 MB or below a tenth of the drive: warning, the start goes on
  TooLow,    // below 5 MB: error, no start
  Unknown,   // the free space cannot be determined: warning, the start goes on
};
DiskVerdict JudgeDiskSpace(const std::optional<DiskSpace>& space);

// The folder whose file system holds the record file (a bare name lies in
// the program directory).
std::string RecordFileFolder(const std::string& recordFileName);

// The text of a verdict's box for the folder; empty for Enough.
std::string DiskVerdictText(DiskVerdict verdict, const std::string& folder);

class CConnectControl : public QObject {
  Q_OBJECT

 public:
  CConnectControl(CQarnDlg* dialog, CQtHost* host);

  // Starts a run when idle, otherwise asks the running one to stop. Ignored
  // while a start or a stop is under way. askingWindow owns the "Please
  // wait...." window of a stop (null: the main dialog).
  void ConnectDisconnect(QWidget* askingWindow = nullptr);
  // The window part of a run's end (the engine's part has already run).
  void OnRunFinished();
  // A plug-in's run-control request: the same toggle.
  void OnRunControlRequest(int slot);

  // Before an online run: the detected bit rate against the setting, then
  // speed, alarm output state and event mask sent to the adapter. False when
  // the run may not start.
  bool CheckBitRateAndSetup();

  bool Starting() const { return starting_; }
  bool Stopping() const { return stopping_; }
  // The "Please wait...." window of a stop, while shown.
  QWidget* StopInfoWindow() const { return stopInfo_; }

  // The disk query (tests inject sizes).
  using DiskQuery = std::optional<DiskSpace> (*)(const std::string& folder);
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
  bool StartOnline();
  bool StartSimulation();
  bool CheckDisk(const std::string& recordFileName);
  // False (with an error box) when the record file is the simulation file.
  bool RecordFileAllowed();
  void AfterStart();
  void Stop(QWidget* askingWindow);

  CQarnDlg* dialog_;
  DiskQuery diskQuery_;
  ShiftQuery shiftQuery_;
  bool starting_ = false;
  bool stopping_ = false;
  bool runWasOnline_ = false;
  // The record file name the low-disk warning was given for (given again
  // once the name changes).
  std::string diskWarnedFor_;
  QPointer<QWidget> stopInfo_;
};

}  // namespace vx::ui
