// SIGTERM, SIGINT and SIGHUP: the first reaches the GUI thread as a request
// to end; a second one ends the process at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "main/signal_exit.h"

namespace vx::ui {
namespace {

TEST(SignalExit, TheFirstSignalIsAskedOnTheGuiThreadASecondEndsTheProcess) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signo);
    // Set to its default action here: a test run under nohup finds SIGHUP
    // ignored, which stays so (below).
    struct sigaction saved = {};
    sigaction(signo, nullptr, &saved);
    struct sigaction before = {};
    before.sa_handler = SIG_DFL;
    sigemptyset(&before.sa_mask);
    sigaction(signo, &before, nullptr);
    {
      CSignalExit exit;
      EXPECT_TRUE(exit.Installed());  // the actions found are given back below either way
      QSignalSpy spy(&exit, &CSignalExit::exitRequested);
      // The child has the handler and the pipe: its first signal is asked for
      // here, its second ends it with the signal's status.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        raise(signo);
        raise(signo);
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 128 + signo);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (spy.isEmpty() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      ASSERT_EQ(spy.size(), 1);
      EXPECT_EQ(spy.front().front().toInt(), signo);
    }
    // Gone, it leaves the signal as it found it (default, or ignored under nohup).
    struct sigaction now = {};
    sigaction(signo, nullptr, &now);
    EXPECT_EQ(now.sa_handler, before.sa_handler);
    sigaction(signo, &saved, nullptr);
  }
}

TEST(SignalExit, ASignalIgnoredWhenItIsSetUpStaysIgnored) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signo);
    struct sigaction saved = {};
    sigaction(signo, nullptr, &saved);
    struct sigaction ignored = {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    sigaction(signo, &ignored, nullptr);
    {
      CSignalExit exit;
      EXPECT_TRUE(exit.Installed());  // the actions found are given back below either way
      QSignalSpy spy(&exit, &CSignalExit::exitRequested);
      struct sigaction now = {};
      sigaction(signo, nullptr, &now);
      EXPECT_EQ(now.sa_handler, SIG_IGN);
      raise(signo);  // ignored: nothing is asked
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      EXPECT_TRUE(spy.isEmpty());
    }
    struct sigaction now = {};
    sigaction(signo, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(signo, &saved, nullptr);
  }
}

}  // namespace
}  // namespace vx::ui
