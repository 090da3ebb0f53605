// The exit signals' handlers: set where a signal is not ignored, a signal
// ignored at the start stays ignored (a raise of it does nothing), and each
// gets back what it had when the handlers go.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include "platform/exit_signals.h"

using namespace vx;

namespace {

std::atomic<int> g_ours{0};
std::atomic<int> g_theirs{0};
void Ours(int signal) { g_ours.store(signal); }
void Theirs(int signal) { g_theirs.store(signal); }

using Handler = void (*)(int);

Handler Current(int signal) {
  struct sigaction now = {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

void Set(int signal, Handler handler) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

TEST(ExitSignals, AnIgnoredSignalStaysIgnoredTheOthersAreHandledAndAllGetBackWhatTheyHad) {
  const struct {
    const char* before;
    Handler handler;
    bool handled;
  } cases[] = {
      {"ignored", SIG_IGN, false},
      {"default", SIG_DFL, true},
      {"another handler", &Theirs, true},
  };
  for (int signal : kExitSignals) {
    struct sigaction saved = {};
    sigaction(signal, nullptr, &saved);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "signal " << signal << ", " << c.before);
      Set(signal, c.handler);
      g_ours.store(0);
      g_theirs.store(0);
      {
        const ExitSignalHandlers handlers(&Ours);
        EXPECT_EQ(handlers.Handles(signal), c.handled);
        EXPECT_EQ(Current(signal), c.handled ? &Ours : SIG_IGN);
        // Either ours or ignored: a raise is safe and reaches ours only.
        raise(signal);
        EXPECT_EQ(g_ours.load(), c.handled ? signal : 0);
        EXPECT_EQ(g_theirs.load(), 0);
      }
      EXPECT_EQ(Current(signal), c.handler);
    }
    sigaction(signal, &saved, nullptr);
  }
}
