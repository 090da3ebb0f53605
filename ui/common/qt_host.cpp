/*
 * Lets code on other threads reach the user: posts, messages, questions, info windows, notices and
 * sounds are queued to the host's own thread, where handlers make the windows and emit the
 * signals. Messages wait in one queue and show one box at a time, with repeats counted. A question
 * blocks the thread that asks on a future until a button, a closed box or the end of the host
 * answers it. The message queue, the open questions and the pending notices each have their own
 * lock, because the calling threads share them with the handlers.
 */
#include "common/qt_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QUrl>
#include <QWidget>

#if VX_HAVE_MULTIMEDIA
#include <QSoundEffect>
#endif

#include "common/info_window.h"
#include "common/user_file.h"
#include "core/string_ids.h"
#include "core/string_table.h"

namespace vx::ui {

namespace {

constexpr uint32_t kRepeatedId = 21042;  // "(This message came %u times.)"
constexpr int kCaptionMax = 127;

QString Text(const std::string& s) { return QString::fromStdString(s); }

QMessageBox::Icon QtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// All four fields must match for two messages to count as repeats; the same text for another owner
// is queued as its own message.
bool SameMessage(const MessageBoxRequest& a, const MessageBoxRequest& b) {
  return a.text == b.text && a.caption == b.caption && a.icon == b.icon && a.owner == b.owner;
}

// The count line appears from the second time on: with repeats 1 the text stands alone, with 3 a
// blank line and the line with the number 3 follow it.
QString RepeatedText(const MessageBoxRequest& r, int repeats) {
  QString text = Text(r.text);
  if (repeats > 1) text += "\n\n" + Text(FormatWithNumber(ResString(kRepeatedId), repeats));
  return text;
}

BoxAnswer AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    default: return BoxAnswer::Ok;
  }
}

// The answer of a question that was closed without one.
BoxAnswer NoAnswer(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok: return BoxAnswer::Ok;
    case BoxButtons::YesNo: return BoxAnswer::No;
    case BoxButtons::YesNoCancel: return BoxAnswer::Cancel;
  }
  return BoxAnswer::No;
}

// The box deletes itself when it closes, so whoever keeps it must do so through a pointer that
// notices this, as Question does with QPointer.
QMessageBox* MakeBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                     QMessageBox::StandardButtons buttons) {
  auto* box = new QMessageBox(icon, caption, text, buttons, parent);
  box->setTextFormat(Qt::PlainText);  // names and texts from files show as they stand
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}


// Does nothing for null or for a widget of another class, as the cast then gives null.
void SetInfoWindowText(QWidget* window, const QString& text) {
  if (auto* info = qobject_cast<CInfoWindow*>(window)) info->SetInfoText(text);
}

}  // namespace

// The caller must hide or delete the returned window itself, since CInfoWindow ignores close
// requests.
QWidget* ShowInfoWindowNow(QWidget* owner, const QString& text) {
  auto* window = new CInfoWindow(owner, text);
  window->ShowNow();
  return window;
}

// Held by shared_ptr from the asking thread, the set of open questions and the box's handlers, so
// it lives until the last of them lets go.
struct CQtHost::Question {
  MessageBoxRequest request;
  BoxButtons buttons = BoxButtons::YesNo;
  std::promise<BoxAnswer> answer;
  std::atomic<bool> answered{false};
  QPointer<QMessageBox> box;

  // The first answer wins. A button click is followed by the box's finished signal, and a second
  // set_value on the promise would throw.
  void Answer(BoxAnswer a) {
    if (!answered.exchange(true)) answer.set_value(a);
  }
};

CQtHost::CQtHost(QObject* parent) : QObject(parent) {
#if VX_HAVE_MULTIMEDIA
  sound_ = new QSoundEffect(this);
#endif
}

CQtHost::~CQtHost() {
  // Comes first so that threads waiting in Ask() get an answer; otherwise they would wait for a
  // box that can no longer appear.
  AnswerOpenQuestions();
  // Info windows nobody hid (their worker ended first, or the program ends
  // during an operation) go with the host: a window without owner would
  // outlive it.
  for (const QPointer<QWidget>& window : std::as_const(infoWindows_)) delete window.data();
  infoWindows_.clear();
}

bool CQtHost::OnGuiThread() const { return QThread::currentThread() == thread(); }

// ---------------------------------------------------------------------------
// Posts and error boxes

void CQtHost::Post(uint32_t message, uint32_t wParam, int64_t lParam) {
  QMetaObject::invokeMethod(
      this, [this, message, wParam, lParam] { HandlePost(message, wParam, lParam); }, Qt::QueuedConnection);
}

void CQtHost::HandlePost(uint32_t message, uint32_t wParam, int64_t lParam) {
  PostConsumed(message);
  if (message != WM_ERROR_BOX && message != WM_ERROR_BOX_PARAM) {
    emit postArrived(message, wParam, lParam);
    return;
  }
  if (!errorGate_.TryOpen(wParam)) return;  // one error box at a time
  const QString caption = Text(ResString(vx::ids::kError)).left(kCaptionMax);
  QMessageBox* box = MakeBox(nullptr, QMessageBox::Critical, caption, Text(ErrorBoxText(message, wParam, lParam)),
                             QMessageBox::Ok);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  // The signal comes for a button and for a closed box alike, so the gate is released either way.
  connect(box, &QDialog::finished, this, [this] { errorGate_.Close(); });
  errorBox_ = box;
  box->show();
}

// ---------------------------------------------------------------------------
// Composed messages

void CQtHost::ShowMessage(MessageBoxRequest request) {
  bool showNext = false;
  bool refresh = false;
  {
    std::lock_guard lock(messagesLock_);
    for (std::size_t i = 0; i < messages_.size(); ++i) {
      if (!SameMessage(messages_[i].request, request)) continue;
      ++messages_[i].repeats;
      // Only the message on the screen needs its text redone; one still waiting picks up its count
      // when its turn comes.
      refresh = i == 0 && messageShowing_;
      if (!refresh) return;
      break;
    }
    if (!refresh) {
      messages_.push_back({std::move(request), 1});
      // Only the first entry starts the display; later ones follow when the box before them
      // closes. A, A, B sent before anything shows gives A with count 2, then B.
      showNext = messages_.size() == 1;
    }
  }
  if (showNext) QMetaObject::invokeMethod(this, [this] { ShowNextMessage(); }, Qt::QueuedConnection);
  if (refresh) QMetaObject::invokeMethod(this, [this] { RefreshShownMessage(); }, Qt::QueuedConnection);
}

// Safe to call at any time on the GUI thread: it returns at once when a box is showing or nothing
// waits.
void CQtHost::ShowNextMessage() {
  QueuedMessage front;
  {
    std::lock_guard lock(messagesLock_);
    if (messageShowing_ || messages_.empty()) return;
    messageShowing_ = true;
    // A copy: the entry stays in the queue while its box is open, so that repeats arriving
    // meanwhile still find it and raise its count.
    front = messages_.front();
  }
  QMessageBox* box = MakeBox(OwnerWidget(front.request.owner), QtIcon(front.request.icon),
                             Text(front.request.caption), RepeatedText(front.request, front.repeats),
                             QMessageBox::Ok);
  connect(box, &QDialog::finished, this, [this] {
    {
      std::lock_guard lock(messagesLock_);
      if (!messages_.empty()) messages_.pop_front();
      messageShowing_ = false;
    }
    // Called after the block above has released messagesLock_, because ShowNextMessage takes that
    // lock itself.
    ShowNextMessage();
  });
  messageBox_ = box;
  box->show();
}

void CQtHost::RefreshShownMessage() {
  QueuedMessage front;
  {
    std::lock_guard lock(messagesLock_);
    // The box may have been closed between the repeat and this queued call.
    if (!messageShowing_ || messages_.empty()) return;
    front = messages_.front();
  }
  if (messageBox_) messageBox_->setText(RepeatedText(front.request, front.repeats));
}

// Runs events on the GUI thread until the queue is empty, so it returns only after the user has
// closed the boxes, including those for messages that arrive meanwhile.
void CQtHost::ServeQueuedMessages() {
  while (QueuedMessages() > 0) {
    ShowNextMessage();
    // Sleeps until an event comes instead of spinning.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

int CQtHost::QueuedMessages() const {
  std::lock_guard lock(messagesLock_);
  return static_cast<int>(messages_.size());
}

int CQtHost::MessageRepeats() const {
  std::lock_guard lock(messagesLock_);
  return messages_.empty() ? 0 : messages_.front().repeats;
}

// ---------------------------------------------------------------------------
// Questions

BoxAnswer CQtHost::Ask(MessageBoxRequest request, BoxButtons buttons) {
  auto question = std::make_shared<Question>();
  question->request = std::move(request);
  question->buttons = buttons;
  std::future<BoxAnswer> answer = question->answer.get_future();
  if (OnGuiThread()) {
    // Never meant for the GUI thread; asked there, the box is shown at once.
    ShowQuestion(question);
    // Runs a nested event loop; waiting on the future straight away would block the very thread
    // that has to take the click.
    if (question->box) question->box->exec();
    return answer.get();
  }
  {
    std::lock_guard lock(questionsLock_);
    // Entered before the call is queued, so AnswerOpenQuestions can release the waiting thread
    // even if the box is never made.
    questions_.insert(question);
  }
  QMetaObject::invokeMethod(this, [this, question] { ShowQuestion(question); }, Qt::QueuedConnection);
  // The entry is removed by whoever answers; the host is not touched after.
  return answer.get();
}

void CQtHost::AnswerOpenQuestions() {
  std::set<std::shared_ptr<Question>> open;
  {
    std::lock_guard lock(questionsLock_);
    // Empties the set under the lock but answers outside it: closing a box runs its finished
    // handler, which takes the same lock.
    open.swap(questions_);
  }
  for (const auto& q : open) {
    // Answered before the box closes, and also when it has no box yet. A question with Yes and No
    // gets No, one that also has Cancel gets Cancel.
    q->Answer(NoAnswer(q->buttons));
    if (q->box) q->box->close();
  }
}

void CQtHost::ShowQuestion(const std::shared_ptr<Question>& question) {
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (question->buttons == BoxButtons::YesNo) buttons = QMessageBox::Yes | QMessageBox::No;
  if (question->buttons == BoxButtons::YesNoCancel) buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox* box = MakeBox(OwnerWidget(question->request.owner), QtIcon(question->request.icon),
                             Text(question->request.caption), Text(question->request.text), buttons);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  const BoxAnswer closed = NoAnswer(question->buttons);
  // Qt emits this before finished, so the chosen button is recorded before the answer for a closed
  // box is tried.
  connect(box, &QMessageBox::buttonClicked, this, [question, box](QAbstractButton* b) {
    question->Answer(AnswerOf(box->standardButton(b)));
  });
  connect(box, &QDialog::finished, this, [this, question, closed] {
    question->Answer(closed);
    std::lock_guard lock(questionsLock_);
    // Finds nothing to erase when the question was asked on the GUI thread or was already taken
    // out by AnswerOpenQuestions.
    questions_.erase(question);
  });
  question->box = box;
  box->show();
}

QMessageBox* CQtHost::QuestionShown() const {
  std::lock_guard lock(questionsLock_);
  // Questions whose box is not made yet, or is already gone, are passed over.
  for (const auto& q : questions_)
    if (q->box) return q->box;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Info windows

InfoToken CQtHost::ShowInfo(OwnerToken owner, std::string text) {
  // The token is handed out before the window exists. The caller may use it at once, because its
  // later calls are queued behind this one.
  const InfoToken token = nextInfoToken_.fetch_add(1);
  QMetaObject::invokeMethod(
      this, [this, token, owner, t = Text(text)] { HandleShowInfo(token, owner, t); }, Qt::QueuedConnection);
  return token;
}

void CQtHost::HandleShowInfo(InfoToken token, OwnerToken owner, const QString& text) {
  auto* window = new CInfoWindow(OwnerWidget(owner), text);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // Known before it is shown: showing it paints at once and lets the queue
  // run, which may already change or hide it.
  infoWindows_.insert(token, window);
  window->ShowNow();
}

void CQtHost::SetInfoText(InfoToken token, std::string text) {
  QMetaObject::invokeMethod(
      this,
      [this, token, t = Text(text)] {
        // A token already hidden or never given out finds no window, and the text is dropped.
        if (QWidget* w = infoWindows_.value(token)) SetInfoWindowText(w, t);
      },
      Qt::QueuedConnection);
}

void CQtHost::HideInfo(InfoToken token) {
  QMetaObject::invokeMethod(
      this,
      [this, token] {
        // Not close(): the info window refuses to be closed (only its owner
        // ends it), so a close request would leave it on the screen.
        if (QWidget* w = infoWindows_.take(token)) {
          w->hide();
          // Not deleted directly: this can run inside the ShowNow() of the same window, which lets
          // queued calls through and is still using it.
          w->deleteLater();
        }
      },
      Qt::QueuedConnection);
}

QWidget* CQtHost::InfoWindow(InfoToken token) const { return infoWindows_.value(token); }

// ---------------------------------------------------------------------------
// Notices and the rest

void CQtHost::Notify(WindowNotice notice, int32_t arg, int32_t arg2) {
  {
    std::lock_guard lock(noticesLock_);
    // A notice equal to one still waiting is merged with it: ten equal ones before the handler
    // runs give one signal, while a different arg gives its own.
    if (!pendingNotices_.insert({static_cast<uint32_t>(notice), arg, arg2}).second) return;
  }
  QMetaObject::invokeMethod(
      this, [this, notice, arg, arg2] { HandleNotice(notice, arg, arg2); }, Qt::QueuedConnection);
}

void CQtHost::HandleNotice(WindowNotice notice, int32_t arg, int32_t arg2) {
  {
    std::lock_guard lock(noticesLock_);
    // Removed before the signal goes out, so a change reported while the slots run is queued again
    // and not lost.
    pendingNotices_.erase({static_cast<uint32_t>(notice), arg, arg2});
  }
  emit noticeArrived(notice, arg, arg2);
}

void CQtHost::RunFinished() {
  QMetaObject::invokeMethod(this, [this] { emit runFinished(); }, Qt::QueuedConnection);
}

void CQtHost::RequestRunControl(RunControlRequest request) {
  QMetaObject::invokeMethod(this, [this, slot = request.slot] { emit runControlRequested(slot); },
                            Qt::QueuedConnection);
}

void CQtHost::PluginSlotChanged(int slot) {
  QMetaObject::invokeMethod(this, [this, slot] { emit pluginSlotChanged(slot); }, Qt::QueuedConnection);
}

void CQtHost::PlaySound(std::string wavPath) {
#if VX_HAVE_MULTIMEDIA
  // The path is converted and the file checked on the calling thread, while the captures are
  // built.
  QMetaObject::invokeMethod(
      this,
      [this, path = Text(wavPath), regular = IsRegularUserFile(wavPath)] {
        // A new sound replaces the one playing; without an audio device
        // the effect stays silent, and so does a path that is not a regular
        // file (a FIFO would hold the player).
        sound_->stop();
        // The sound playing before has already been stopped here, even though nothing replaces it.
        if (!regular) return;
        sound_->setSource(QUrl::fromLocalFile(path));
        sound_->play();
      },
      Qt::QueuedConnection);
#else
  (void)wavPath;
#endif
}

// ---------------------------------------------------------------------------
// Owners

void CQtHost::SetMainWindow(QWidget* window) { mainWindow_ = window; }

OwnerToken CQtHost::RegisterOwner(QWidget* window) {
  // A window registered twice keeps its first token, so messages sent for it still compare as
  // equal.
  for (auto it = owners_.begin(); it != owners_.end(); ++it)
    if (it.value() == window) return it.key();
  const OwnerToken token = nextOwner_++;
  owners_.insert(token, window);
  return token;
}

QWidget* CQtHost::OwnerWidget(OwnerToken owner) const {
  // The main window has a fixed token and is not in the map. An unknown token gives null, and the
  // box then opens without a parent.
  if (owner == kMainWindow) return mainWindow_;
  return owners_.value(owner);
}

}  // namespace vx::ui
