// Ending the window program by a signal: SIGTERM, SIGINT and SIGHUP ask for
// the program's end (the main dialog ends it as its Exit does, without
// questions); a second one of them while that goes on ends the process at
// once. A signal that was ignored when the program started (nohup, a
// background job) stays ignored.
//
// Threads: the signal handler runs on whichever thread the signal lands on;
// it only writes one byte into a pipe (or, for a second signal, calls
// _exit). The pipe's read end is watched on the GUI thread, where
// exitRequested is emitted. One instance at a time; its destruction gives
// each of the three signals back the action it had before (the default
// action, or ignored).
#pragma once

#include <QObject>
#include <memory>

#include "platform/exit_signals.h"

class QSocketNotifier;

namespace vx::ui {

class CSignalExit : public QObject {
  Q_OBJECT

 public:
  explicit CSignalExit(QObject* parent = nullptr);
  ~CSignalExit() override;

  // False when the pipe could not be had (the signals keep their actions).
  bool Installed() const { return notifier_ != nullptr; }

 signals:
  // The first signal, on the GUI thread.
  void exitRequested(int signal);

 private:
  void OnReadable();

  int fds_[2] = {-1, -1};
  std::unique_ptr<ExitSignalHandlers> handlers_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vx::ui
