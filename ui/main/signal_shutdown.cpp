// The end of the program by a signal: the main dialog ends it as "Exit"
// does, without asking anybody. Everything here runs on the GUI thread,
// which never waits for the run: it stops the run as "Disconnect" does and
// comes back on a timer until the run has finished and "Exit" can run.
#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include "acquisition/data_fetch.h"
#include "core/run_state.h"
#include "main/connect_control.h"
#include "main/main_dialog.h"
#include "main/qt_host.h"

namespace vx::ui {

namespace {

constexpr int kEndBySignalStepMs = 50;

// Every open modal window is closed as by Escape: a dialog is cancelled,
// its caller goes on as after Cancel.
void CloseModalWindows() {
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    if (QApplication::activeModalWidget() == modal) return;  // it refused to close: tried again later
  }
}

}  // namespace

void CQarnDlg::EndBySignal(int) {
  if (endBySignal_ || shutDown_) return;
  endBySignal_ = true;
  endBySignalTimer_ = new QTimer(this);
  endBySignalTimer_->setInterval(kEndBySignalStepMs);
  connect(endBySignalTimer_, &QTimer::timeout, this, &CQarnDlg::ContinueEndBySignal);
  endBySignalTimer_->start();
  ContinueEndBySignal();
}

void CQarnDlg::ContinueEndBySignal() {
  if (shutDown_) {
    endBySignalTimer_->stop();
    return;
  }
  // A worker waiting for an answer gets that of a closed box.
  if (host_) host_->AnswerOpenQuestions();
  CloseModalWindows();
  // The start-up, a start in progress, a dialog still closing or one whose
  // caller has not yet returned from it (the windows the exit closes may be
  // that caller), or an open packet detail: the next step waits.
  const bool nested = QThread::currentThread()->loopLevel() > 1;  // the program's own loop is 1
  if (settling_ || !started_ || connection_->Starting() || !exitAllowed_ || QApplication::activeModalWidget() ||
      nested)
    return;
  // A stop under way ends with the run's "finished".
  if (connection_->Stopping()) return;
  // Stopped, never toggled: a run that ends meanwhile must not make this a start.
  if (g_ConnectState.load() != RUN_IDLE || DataFetchActive()) {
    connection_->Stop(this);
    return;
  }
  if (OnExit()) endBySignalTimer_->stop();
}

}  // namespace vx::ui
