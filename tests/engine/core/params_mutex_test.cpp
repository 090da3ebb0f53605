#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/parameters.h"

namespace {

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The fetch thread decodes one block after another; a window thread that
// asks for the lock meanwhile gets it before the next block, however soon
// that block comes.
TEST(ParamsMutex, AWaitingThreadGetsInBeforeTheNextBlock) {
  for (int round = 0; round < 20; ++round) {
    std::string order;
    std::mutex orderLock;
    auto note = [&](char c) {
      std::lock_guard l(orderLock);
      order += c;
    };
    std::thread window;
    {
      vx::ParamsBlockLock block;
      window = std::thread([&] {
        std::lock_guard lock(ParamsMutex());
        note('W');
      });
      ASSERT_TRUE(WaitFor([] { return ParamsMutex().Waiting() == 1; }));
    }
    {
      vx::ParamsBlockLock next;  // at once: a window waiting goes first
      note('F');
    }
    window.join();
    EXPECT_EQ(order, "WF") << "round " << round;
  }
}

TEST(ParamsMutex, BlocksGoOnWhenNobodyWaits) {
  for (int i = 0; i < 1000; ++i) vx::ParamsBlockLock block;
  std::unique_lock lock(ParamsMutex(), std::try_to_lock);
  EXPECT_TRUE(lock.owns_lock());
  EXPECT_EQ(ParamsMutex().Waiting(), 0);
}

}  // namespace
