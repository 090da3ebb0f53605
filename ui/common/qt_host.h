// The windows' host of the engine: every effect a worker thread has on a
// window arrives here and is queued onto the GUI thread.
//
// Threads: every IHost method may be called from any thread, also while the
// caller holds "ParamsMutex": it only enqueues (a queued invocation on this
// object) and returns; it takes no engine lock and never waits for the GUI
// thread. ShowInfo mints its token on the caller's thread. Only Ask waits,
// on a promise that the GUI thread keeps when the user answers; called on
// the GUI thread itself it shows the question at once instead.
// Everything else (the handlers, the owner registry, the signals) runs on
// the GUI thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "core/host.h"

#include <QMessageBox>
class QSoundEffect;
class QWidget;

namespace vx::ui {

// The "Please wait...." window of an operation on the GUI thread, shown and
// painted at once (before the caller goes on with work that blocks); the
// caller deletes it when done.
QWidget* ShowInfoWindowNow(QWidget* owner, const QString& text);

class CQtHost : public QObject, public IHost {
  Q_OBJECT

 public:
  explicit CQtHost(QObject* parent = nullptr);
  ~CQtHost() override;

  // IHost: see above for the threads.
  void Post(uint32_t message, uint32_t wParam, int64_t lParam) override;
  void ShowMessage(MessageBoxRequest request) override;
  BoxAnswer Ask(MessageBoxRequest request, BoxButtons buttons) override;
  InfoToken ShowInfo(OwnerToken owner, std::string text) override;
  void SetInfoText(InfoToken token, std::string text) override;
  void HideInfo(InfoToken token) override;
  void Notify(WindowNotice notice, int32_t arg, int32_t arg2) override;
  void RunFinished() override;
  void RequestRunControl(RunControlRequest request) override;
  void PluginSlotChanged(int slot) override;
  void PlaySound(std::string wavPath) override;

  // Every open question gets the answer of a closed box (No, Cancel or OK)
  // and its box closes: before the program stops the threads that may be
  // waiting for an answer (exit).
  void AnswerOpenQuestions();

  // Shows the queued messages one after another and returns when the user
  // has closed the last (the exit: the program ends right after).
  void ServeQueuedMessages();

  // Owner windows (GUI thread). The main window answers kMainWindow; any
  // other window gets its token from RegisterOwner. An unknown or closed
  // owner gives no parent.
  void SetMainWindow(QWidget* window);
  OwnerToken RegisterOwner(QWidget* window);
  QWidget* OwnerWidget(OwnerToken owner) const;

  // What is shown now (GUI thread; the windows' tests look at it).
  QMessageBox* ErrorBox() const { return errorBox_; }
  QMessageBox* MessageBoxShown() const { return messageBox_; }
  QMessageBox* QuestionShown() const;
  int QueuedMessages() const;
  // How often the shown (or front queued) composed message came.
  int MessageRepeats() const;
  QWidget* InfoWindow(InfoToken token) const;
  const ErrorBoxGate& ErrorGate() const { return errorGate_; }

 signals:
  // Refresh messages for the main window (WM_SRAM_LOAD_UPDATE ... ,
  // WM_APE_STATUS_UPDATE); error boxes are shown here.
  void postArrived(uint32_t message, uint32_t wParam, qint64 lParam);
  void noticeArrived(vx::WindowNotice notice, int arg, int arg2);
  void runFinished();
  void runControlRequested(int slot);
  void pluginSlotChanged(int slot);

 private:
  struct QueuedMessage {
    MessageBoxRequest request;
    int repeats = 1;
  };
  struct Question;

  bool OnGuiThread() const;
  void HandlePost(uint32_t message, uint32_t wParam, int64_t lParam);
  void ShowNextMessage();
  void RefreshShownMessage();
  void ShowQuestion(const std::shared_ptr<Question>& question);
  void HandleNotice(WindowNotice notice, int32_t arg, int32_t arg2);
  void HandleShowInfo(InfoToken token, OwnerToken owner, const QString& text);

  ErrorBoxGate errorGate_;
  QPointer<QMessageBox> errorBox_;

  // Composed messages: queued in order, identical ones counted.
  mutable std::mutex messagesLock_;
  std::deque<QueuedMessage> messages_;
  bool messageShowing_ = false;
  QPointer<QMessageBox> messageBox_;

  // Questions whose answer a worker waits for.
  mutable std::mutex questionsLock_;
  std::set<std::shared_ptr<Question>> questions_;

  // Notices waiting in the queue (identical ones are not queued twice).
  std::mutex noticesLock_;
  std::set<std::tuple<uint32_t, int32_t, int32_t>> pendingNotices_;

  std::atomic<InfoToken> nextInfoToken_{1};
  QHash<InfoToken, QPointer<QWidget>> infoWindows_;

  QPointer<QWidget> mainWindow_;
  QHash<OwnerToken, QPointer<QWidget>> owners_;
  OwnerToken nextOwner_ = kMainWindow + 1;

  QSoundEffect* sound_ = nullptr;
};

}  // namespace vx::ui
