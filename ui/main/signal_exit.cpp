/*
 * Carries a signal from its handler into the Qt event loop through a pipe. The handler has no
 * object to work on, so it finds the pipe through file-level atomics; the notifier then wakes
 * OnReadable.
 */
#include "main/signal_exit.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vx::ui {

namespace {

std::atomic<int> g_writeFd{-1};
std::atomic<int> g_signalsSeen{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Async-signal-safe: atomics, write and _exit only.
void OnExitSignal(int signal) {
  // The exit status follows the shell's convention: SIGTERM, 15, gives 143.
  if (g_signalsSeen.fetch_add(1) > 0) _exit(128 + signal);
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  const int fd = g_writeFd.load();
  // A full pipe already holds a request.
  if (fd >= 0) static_cast<void>(write(fd, &byte, 1));
  errno = savedErrno;
}

}  // namespace

CSignalExit::CSignalExit(QObject* parent) : QObject(parent) {
  // Non-blocking, so the handler cannot stall on a full pipe and OnReadable's loop ends on an
  // empty one.
  if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    fds_[0] = fds_[1] = -1;
    return;
  }
  g_signalsSeen.store(0);
  g_writeFd.store(fds_[1]);
  notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CSignalExit::OnReadable);
  handlers_ = std::make_unique<ExitSignalHandlers>(&OnExitSignal);
}

CSignalExit::~CSignalExit() {
  if (!notifier_) return;
  // The handlers go before the pipe closes, so a later signal finds no closed descriptor.
  handlers_.reset();
  g_writeFd.store(-1);
  delete notifier_;
  notifier_ = nullptr;
  for (int& fd : fds_) {
    close(fd);
    fd = -1;
  }
}

void CSignalExit::OnReadable() {
  unsigned char byte = 0;
  int first = 0;
  while (read(fds_[0], &byte, 1) == 1) {
    if (first == 0) first = byte;
  }
  if (first != 0) emit exitRequested(first);
}

}  // namespace vx::ui
