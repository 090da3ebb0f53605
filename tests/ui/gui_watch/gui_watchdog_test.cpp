// The watch on the GUI thread: the longest block between two beats goes to
// its file, and a long one gets the GUI thread's stack when gdb is there.
#include "gui_watch/gui_watchdog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace vx::ui {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long long Figure(const std::string& path) {
  std::istringstream in(Read(path));
  std::string key;
  long long ms = -1;
  in >> key >> ms;
  return key == "longest_block_ms" ? ms : -1;
}

// Events are served until the condition holds (bounded).
template <class F>
bool ServeUntil(F condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// A handler that keeps the GUI thread 400 ms is a block of at least that
// long, written to the file while the program runs and again at the end.
TEST(GuiWatchdog, TheLongestBlockGoesToItsFile) {
  QTemporaryDir dir;
  const std::string file = QDir(dir.path()).filePath("watch.txt").toStdString();
  GuiWatchdog watch;
  watch.Start(file, 0);
  EXPECT_GE(Figure(file), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the block itself
  ASSERT_TRUE(ServeUntil([&] { return Figure(file) >= 350; })) << Read(file);
  watch.Stop();
  EXPECT_EQ(Figure(file), watch.LongestBlockMs());
  EXPECT_GE(watch.LongestBlockMs(), 350);
}

TEST(GuiWatchdog, ALongBlockGetsTheGuiThreadsStack) {
  if (::access("/usr/bin/gdb", X_OK) != 0) GTEST_SKIP() << "no gdb";
  QTemporaryDir dir;
  const std::string file = QDir(dir.path()).filePath("watch.txt").toStdString();
  GuiWatchdog watch;
  watch.Start(file, 100);
  // Blocked until gdb has written the stack (bounded).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Read(file + ".stacks").find("#0") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  watch.Stop();
  const std::string stacks = Read(file + ".stacks");
  EXPECT_NE(stacks.find("GUI thread blocked for"), std::string::npos) << stacks;
  if (stacks.find("#0") == std::string::npos) GTEST_SKIP() << "gdb may not attach here: " << stacks;
  EXPECT_NE(stacks.find("ALongBlockGetsTheGuiThreadsStack"), std::string::npos) << stacks;
}

// Holds the GUI thread for a while, as a slow slot would: a name to find in
// the stack.
// Holds the GUI thread for span, or, when given, until done says so (at
// most 30 s), so a loaded machine cannot end the block before it is seen.
[[gnu::noinline]] void HoldTheGuiThreadInASlowSlot(std::chrono::milliseconds span,
                                                   const std::function<bool()>& done = {}) {
  const auto until = std::chrono::steady_clock::now() + (done ? std::chrono::milliseconds(30'000) : span);
  while (std::chrono::steady_clock::now() < until && !(done && done()))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  asm volatile("" ::: "memory");  // not folded into the caller
}

// A block that ends before gdb could attach (gdb takes a good part of a
// second to start and attach) still gets its own stack:
// it is taken while the block lasts, not after it, when the GUI thread
// idles in its event loop again.
TEST(GuiWatchdog, AShortBlockGetsTheStackOfWhatBlockedIt) {
  if (::access("/usr/bin/gdb", X_OK) != 0) GTEST_SKIP() << "no gdb";
  QTemporaryDir dir;
  const std::string file = QDir(dir.path()).filePath("watch.txt").toStdString();
  GuiWatchdog watch;
  watch.Start(file, 30);
  // The block lasts until the watch has taken its stack, and ends before gdb
  // comes to name it.
  HoldTheGuiThreadInASlowSlot(std::chrono::milliseconds(150), [&] {
    return Read(file + ".stacks").find("=== GUI thread blocked") != std::string::npos;
  });
  // Back in the event loop until gdb has been at the process (bounded).
  const bool done = ServeUntil([&] { return Read(file + ".stacks").find("detached]") != std::string::npos; });
  watch.Stop();
  const std::string stacks = Read(file + ".stacks");
  ASSERT_TRUE(done) << stacks;
  EXPECT_NE(stacks.find("GUI thread blocked for"), std::string::npos) << stacks;
  if (stacks.find("in section") == std::string::npos) GTEST_SKIP() << "gdb may not attach here: " << stacks;
  const std::string first = stacks.substr(0, stacks.find("detached]"));
  EXPECT_NE(first.find("HoldTheGuiThreadInASlowSlot"), std::string::npos) << stacks;
}

}  // namespace
}  // namespace vx::ui
