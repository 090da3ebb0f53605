/*
 * Installs one handler for the exit signals for the lifetime of an object, recording per signal
 * whether that worked so that only those are restored.
 */
#include "platform/exit_signals.h"

namespace vx {

namespace {

bool SignalIgnored(int signal) {
  struct sigaction now = {};
  if (sigaction(signal, nullptr, &now) != 0) return false;
  // sa_handler may share storage with sa_sigaction, so it is meaningful only without SA_SIGINFO.
  return (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
}

}  // namespace

ExitSignalHandlers::ExitSignalHandlers(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Lets many interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kExitSignals.size(); ++i) {
    if (SignalIgnored(kExitSignals[i])) continue;
    set_[i] = sigaction(kExitSignals[i], &action, &previous_[i]) == 0;
  }
}

ExitSignalHandlers::~ExitSignalHandlers() {
  for (std::size_t i = 0; i < kExitSignals.size(); ++i) {
    if (set_[i]) sigaction(kExitSignals[i], &previous_[i], nullptr);
  }
}

bool ExitSignalHandlers::Handles(int signal) const {
  for (std::size_t i = 0; i < kExitSignals.size(); ++i) {
    if (kExitSignals[i] == signal) return set_[i];
  }
  return false;
}

}  // namespace vx
