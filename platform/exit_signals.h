// The signals that end either program: SIGTERM, SIGINT and SIGHUP. A signal
// that is ignored when the handlers are set (nohup's SIGHUP, SIGINT in a
// script's background job) stays ignored: the caller asked for that.
//
// Which thread: the one that sets up the process, before other threads
// start; the handler itself runs on whichever thread a signal lands on.
#pragma once

#include <array>
#include <csignal>

namespace vx {

inline constexpr std::array<int, 3> kExitSignals = {SIGTERM, SIGINT, SIGHUP};

// Sets handler for every exit signal that is not ignored, keeping what each
// had; gone, it gives each signal back what it had.
class ExitSignalHandlers {
 public:
  explicit ExitSignalHandlers(void (*handler)(int));
  ~ExitSignalHandlers();
  ExitSignalHandlers(const ExitSignalHandlers&) = delete;
  ExitSignalHandlers& operator=(const ExitSignalHandlers&) = delete;

  // Whether the handler was set for signal (false for one left ignored).
  bool Handles(int signal) const;

 private:
  struct sigaction previous_[kExitSignals.size()] = {};
  bool set_[kExitSignals.size()] = {};
};

}  // namespace vx
