/*
 * Measures how long the GUI thread goes without running its event loop. A timer on that thread
 * stores the current time as a beat; a second thread compares the latest beat with the clock and
 * writes the longest gap to a file. When a limit is given, a gap beyond it also has gdb append the
 * GUI thread's stack to a second file. Beat and longest gap are exchanged without the mutex, which
 * serves the stop flag and its wake-up.
 */
#include "main/gui_watchdog.h"

#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace vx::ui {

namespace {

constexpr int kBeatMs = 20;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

GuiWatchdog::GuiWatchdog() = default;

GuiWatchdog::~GuiWatchdog() { Stop(); }

void GuiWatchdog::StartIfAsked() {
  const char* file = std::getenv("VELMORANTIX_GUI_WATCHDOG");
  if (!file || !*file) return;
  const char* stack = std::getenv("VELMORANTIX_GUI_WATCHDOG_STACK_MS");
  Start(file, stack ? std::atoll(stack) : 0);
}

void GuiWatchdog::Start(std::string file, int64_t stackMs) {
  if (thread_.joinable()) return;
  file_ = std::move(file);
  stackMs_ = stackMs;
  stop_ = false;
  // A first beat is stored before the watch starts, so time that passes until the event loop runs
  // counts as a block too.
  lastBeatMs_.store(NowMs());
  WriteFigure(0);
  beat_ = new QTimer(this);
  beat_->setTimerType(Qt::PreciseTimer);
  beat_->setInterval(kBeatMs);
  connect(beat_, &QTimer::timeout, this, [this] { lastBeatMs_.store(NowMs()); });
  beat_->start();
  // gdb, started by the watch, may look at this process.
  if (stackMs_ > 0) prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  thread_ = std::thread([this] { Watch(); });
}

void GuiWatchdog::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Joined before the last WriteFigure, so the two threads do not write the temporary file at
  // once. A gdb run in progress is waited for here.
  thread_.join();
  delete beat_;
  beat_ = nullptr;
  WriteFigure(longestMs_.load());
}

void GuiWatchdog::Watch() {
  int64_t dumpedBeat = -1;  // the beat whose gap was dumped: not counted further
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(kBeatMs / 2), [this] { return stop_; })) {
    // With the beat at 1000 and the clock at 1150, the gap is 1150 - 1000 - 20 = 130 ms.
    const int64_t beat = lastBeatMs_.load();
    // A beat is due every kBeatMs: what goes beyond is the block.
    const int64_t gap = NowMs() - beat - kBeatMs;
    if (beat == dumpedBeat) continue;
    if (gap > longestMs_.load()) {
      longestMs_.store(gap);
      WriteFigure(gap);
    }
    if (stackMs_ > 0 && gap > stackMs_) {
      // One dump for a block: gdb halts the process while it looks, so the rest of this gap would
      // include gdb's own time.
      dumpedBeat = beat;
      // Released for the dump, so that Stop can set its flag meanwhile.
      lock.unlock();
      DumpStack(gap);
      lock.lock();
    }
  }
}

void GuiWatchdog::WriteFigure(int64_t ms) const {
  // Written aside and renamed, so a reader finds the old figure or the new one, not half a line.
  const std::string temp = file_ + ".tmp";
  if (FILE* f = std::fopen(temp.c_str(), "w")) {
    std::fprintf(f, "longest_block_ms %lld\n", static_cast<long long>(ms));
    std::fclose(f);
    std::rename(temp.c_str(), file_.c_str());
  }
}

void GuiWatchdog::DumpStack(int64_t gapMs) const {
  const std::string out = file_ + ".stacks";
  if (FILE* f = std::fopen(out.c_str(), "a")) {
    std::fprintf(f, "=== GUI thread blocked for %lld ms\n", static_cast<long long>(gapMs));
    std::fclose(f);
  }
  // The GUI thread is the process's main thread: gdb's thread 1.
  const std::string pid = std::to_string(getpid());
  const std::string logging = "set logging file " + out;
  const char* argv[] = {"gdb", "-nx", "-batch", "-p", pid.c_str(), "-ex", "set pagination off",
                        "-ex", logging.c_str(), "-ex", "set logging overwrite off", "-ex",
                        "set logging redirect on", "-ex", "set logging enabled on", "-ex", "thread 1",
                        "-ex", "bt 60", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  if (posix_spawnp(&child, "gdb", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace vx::ui
