#include "main/signal_exit.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vx::ui {

namespace {

constexpr int kExitSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> g_writeFd{-1};
std::atomic<int> g_signalsSeen{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Async-signal-safe: atomics, write and _exit only.
void OnExitSignal(int signal) {
  if (g_signalsSeen.fetch_add(1) > 0) _exit(128 + signal);
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  const int fd = g_writeFd.load();
  // A full pipe already holds a request.
  if (fd >= 0) static_cast<void>(write(fd, &byte, 1));
  errno = savedErrno;
}

// Sets the handler of every exit signal, keeping what was there before.
void SetHandler(void (*handler)(int), struct sigaction (&previous)[3]) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kExitSignals[i], &action, &previous[i]);
}

}  // namespace

CSignalExit::CSignalExit(QObject* parent) : QObject(parent) {
  if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    fds_[0] = fds_[1] = -1;
    return;
  }
  g_signalsSeen.store(0);
  g_writeFd.store(fds_[1]);
  notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CSignalExit::OnReadable);
  SetHandler(&OnExitSignal, previous_);
}

CSignalExit::~CSignalExit() {
  if (!notifier_) return;
  for (int i = 0; i < 3; ++i) sigaction(kExitSignals[i], &previous_[i], nullptr);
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
