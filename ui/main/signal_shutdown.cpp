// The end of the program by a signal: the main dialog ends it as "Exit"
// does, without asking anybody. Everything here runs on the GUI thread,
// which never waits for the run: it stops the run as "Disconnect" does and
// comes back on a timer until the run has finished and "Exit" can run.
//
// A popup menu, a dialog or a question runs its own event loop, and the
// one who opened it goes on only when it ends; the program cannot end
// beneath it. So each step first stops the run (a menu left open must not
// keep the record file from its end), then closes what holds such a loop,
// as its closing box does; the exit itself waits until the last of them
// has returned to its caller.
#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include "acquisition/data_fetch.h"
#include "common/qt_host.h"
#include "core/run_state.h"
#include "main/connect_control.h"
#include "main/main_dialog.h"

namespace vx::ui {

namespace {

constexpr int kEndBySignalStepMs = 50;

// Every open popup (a context menu, a menu of the menu bar, a combo box's
// list) is closed; its caller goes on as after Escape.
void ClosePopups() {
  while (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    if (QApplication::activePopupWidget() == popup) return;  // tried again at the next step
  }
}

// Every open modal window is closed as by its closing box: a dialog is
// cancelled, a message box gets the answer of its Escape button, and its
// caller goes on as after that. A dialog that ends only with an answer
// (the plug-in name prompt) ends without one.
void CloseModalWindows() {
  while (QWidget* modal = QApplication::activeModalWidget()) {
    modal->close();
    if (QApplication::activeModalWidget() != modal) continue;
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog) return;  // tried again at the next step
    dialog->done(QDialog::Rejected);
    if (QApplication::activeModalWidget() == modal) return;
  }
}

// A nested event loop is running: a menu, a dialog or a question not yet
// returned to its caller (the program's own loop is level 1).
bool InNestedLoop() { return QThread::currentThread()->loopLevel() > 1; }

}  // namespace

void CQarnDlg::EndBySignal(int) {
  if (endBySignal_) return;
  endBySignal_ = true;
  endBySignalTimer_ = new QTimer(this);
  endBySignalTimer_->setInterval(kEndBySignalStepMs);
  connect(endBySignalTimer_, &QTimer::timeout, this, &CQarnDlg::ContinueEndBySignal);
  endBySignalTimer_->start();
  ContinueEndBySignal();
}

void CQarnDlg::ContinueEndBySignal() {
  const bool runGoing = g_ConnectState.load() != RUN_IDLE || DataFetchActive();
  // The run first, whatever is open: stopped, never toggled (a run that
  // ends meanwhile must not make this a start). A stop under way ends with
  // the run's "finished"; a start under way is stopped once it has started.
  if (!shutDown_ && runGoing && !connection_->Starting() && !connection_->Stopping()) connection_->Stop(this);
  // A worker waiting for an answer gets that of a closed box; menus,
  // dialogs and questions of the windows are closed.
  if (host_) host_->AnswerOpenQuestions();
  ClosePopups();
  CloseModalWindows();
  if (shutDown_) {
    // The exit runs already (its question, if it asked one, is answered
    // now): it ends by itself.
    if (!InNestedLoop() && !QApplication::activeModalWidget()) endBySignalTimer_->stop();
    return;
  }
  // The start-up, a start in progress, a window still closing or one whose
  // caller has not yet returned from it (the windows the exit closes may be
  // that caller), a run not yet finished, or an open packet detail: the
  // next step waits.
  if (settling_ || !started_ || connection_->Starting() || connection_->Stopping() || runGoing ||
      !exitAllowed_ || QApplication::activeModalWidget() || QApplication::activePopupWidget() || InNestedLoop())
    return;
  if (OnExit()) endBySignalTimer_->stop();
}

}  // namespace vx::ui
