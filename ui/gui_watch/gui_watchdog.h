// A watch on the GUI thread, for stress runs: asked for with the environment
// variable VELMORANTIX_GUI_WATCHDOG=FILE, a timer on the GUI thread beats
// every 20 ms and a plain thread measures the longest time between two beats.
// FILE holds that figure ("longest_block_ms N") whenever it grows and at the
// end. With VELMORANTIX_GUI_WATCHDOG_STACK_MS=N as well, a block longer than
// N ms gets the GUI thread's stack written to FILE.stacks to find what
// blocked it: the watch takes the stack while the block lasts (a signal to
// the GUI thread, whose handler records its return addresses), and gdb, when
// it is there, names the frames afterwards; the time gdb holds the process
// is not counted. The signal may end a system call of the GUI thread early
// (EINTR): the watch is for stress runs.
//
// Threads: Start and Stop on the GUI thread; the watch runs on its own.
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>
#include <signal.h>

class QTimer;

namespace vx::ui {

class GuiWatchdog : public QObject {
 public:
  GuiWatchdog();
  ~GuiWatchdog() override;

  // Starts the watch when the environment asks for it.
  void StartIfAsked();
  void Start(std::string file, int64_t stackMs);
  void Stop();

  // The longest time between two beats so far (ms).
  int64_t LongestBlockMs() const { return longestMs_.load(); }

 private:
  void Watch();
  void WriteFigure(int64_t ms) const;
  void DumpStack(int64_t gapMs) const;

  QTimer* beat_ = nullptr;
  pthread_t gui_{};                   // the thread Start was called on
  struct sigaction previousAction_ {};  // of the stack signal, put back by Stop
  bool handlerSet_ = false;
  std::string file_;
  int64_t stackMs_ = 0;
  std::atomic<int64_t> lastBeatMs_{0};
  std::atomic<int64_t> longestMs_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vx::ui
