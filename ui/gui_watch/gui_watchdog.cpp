#include "gui_watch/gui_watchdog.h"

#include <QTimer>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace vx::ui {

namespace {

constexpr int kBeatMs = 20;
constexpr int kMaxFrames = 64;
constexpr int kStackAnswerMs = 1000;  // a GUI thread that does not take the signal by then is left

int StackSignal() { return SIGRTMIN + 6; }

// The GUI thread's return addresses, written by the signal handler on that
// thread and read by the watch once the count is set.
void* g_frames[kMaxFrames];
std::atomic<int> g_frameCount{-1};

void TakeStack(int) {
  const int saved = errno;
  g_frameCount.store(backtrace(g_frames, kMaxFrames), std::memory_order_release);
  errno = saved;
}

// "module+0xOFFSET [symbol]" as the dynamic linker knows the address.
std::string Where(void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return "?";
  char offset[32];
  std::snprintf(offset, sizeof offset, "+0x%zx",
                static_cast<std::size_t>(static_cast<char*>(address) - static_cast<char*>(info.dli_fbase)));
  std::string text = std::string(info.dli_fname) + offset;
  if (info.dli_sname) text += std::string(" [") + info.dli_sname + "]";
  return text;
}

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
  lastBeatMs_.store(NowMs());
  WriteFigure(0);
  beat_ = new QTimer(this);
  beat_->setTimerType(Qt::PreciseTimer);
  beat_->setInterval(kBeatMs);
  connect(beat_, &QTimer::timeout, this, [this] { lastBeatMs_.store(NowMs()); });
  beat_->start();
  if (stackMs_ > 0) {
    gui_ = pthread_self();
    // The first backtrace loads what it needs; the handler's then does not.
    void* prime[2];
    backtrace(prime, 2);
    struct sigaction action {};
    action.sa_handler = &TakeStack;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    handlerSet_ = sigaction(StackSignal(), &action, &previousAction_) == 0;
    // gdb, started by the watch, may look at this process to name frames.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  }
  thread_ = std::thread([this] { Watch(); });
}

void GuiWatchdog::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  if (handlerSet_) sigaction(StackSignal(), &previousAction_, nullptr);
  handlerSet_ = false;
  delete beat_;
  beat_ = nullptr;
  WriteFigure(longestMs_.load());
}

void GuiWatchdog::Watch() {
  int64_t dumpedBeat = -1;  // the beat whose gap was dumped: not counted further
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(kBeatMs / 2), [this] { return stop_; })) {
    const int64_t beat = lastBeatMs_.load();
    // A beat is due every kBeatMs: what goes beyond is the block.
    const int64_t gap = NowMs() - beat - kBeatMs;
    if (beat == dumpedBeat) continue;
    if (gap > longestMs_.load()) {
      longestMs_.store(gap);
      WriteFigure(gap);
    }
    if (stackMs_ > 0 && gap > stackMs_) {
      dumpedBeat = beat;
      lock.unlock();
      DumpStack(gap);
      lock.lock();
    }
  }
}

void GuiWatchdog::WriteFigure(int64_t ms) const {
  const std::string temp = file_ + ".tmp";
  if (FILE* f = std::fopen(temp.c_str(), "w")) {
    std::fprintf(f, "longest_block_ms %lld\n", static_cast<long long>(ms));
    std::fclose(f);
    std::rename(temp.c_str(), file_.c_str());
  }
}

void GuiWatchdog::DumpStack(int64_t gapMs) const {
  // The stack of the GUI thread now, while it is still blocked.
  std::vector<void*> frames;
  if (handlerSet_) {
    g_frameCount.store(-1, std::memory_order_relaxed);
    if (pthread_kill(gui_, StackSignal()) == 0) {
      const int64_t until = NowMs() + kStackAnswerMs;
      while (g_frameCount.load(std::memory_order_acquire) < 0 && NowMs() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int count = g_frameCount.load(std::memory_order_acquire);
    // Frame 0 is the handler itself.
    for (int i = 1; i < count; ++i) frames.push_back(g_frames[i]);
  }

  const std::string out = file_ + ".stacks";
  if (FILE* f = std::fopen(out.c_str(), "a")) {
    std::fprintf(f, "=== GUI thread blocked for %lld ms\n", static_cast<long long>(gapMs));
    if (frames.empty()) std::fprintf(f, "(the GUI thread did not give its stack)\n");
    std::fclose(f);
  }
  if (frames.empty()) return;

  // gdb names each frame (a return address is looked up one byte back, in
  // the call that made it); where it cannot, the line keeps the address.
  const std::string pid = std::to_string(getpid());
  const std::string logging = "set logging file " + out;
  std::vector<std::string> args = {"gdb", "-nx", "-batch", "-p", pid, "-ex", "set pagination off",
                                    "-ex", "set print asm-demangle on", "-ex", logging,
                                    "-ex", "set logging overwrite off", "-ex", "set logging redirect on",
                                    "-ex", "set logging enabled on"};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "echo #%zu  %p in\\ ", i, frames[i]);
    // The first is where the signal came in (no return address).
    char* at = static_cast<char*>(frames[i]) - (i == 0 ? 0 : 1);
    char lookup[64];
    std::snprintf(lookup, sizeof lookup, "info symbol %p", static_cast<void*>(at));
    args.insert(args.end(), {"-ex", line, "-ex", lookup});
  }
  args.insert(args.end(), {"-ex", "echo --- end of stack\\n"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const bool named = posix_spawnp(&child, "gdb", &actions, nullptr, argv.data(), environ) == 0;
  if (named) {
    int status = 0;
    waitpid(child, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (named) return;
  // Without gdb: the frames as the dynamic linker knows them.
  if (FILE* f = std::fopen(out.c_str(), "a")) {
    for (std::size_t i = 0; i < frames.size(); ++i) std::fprintf(f, "#%zu  %p in %s\n", i, frames[i], Where(frames[i]).c_str());
    std::fprintf(f, "--- end of stack\n");
    std::fclose(f);
  }
}

}  // namespace vx::ui
