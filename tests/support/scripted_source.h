// A block source for tests of the data fetch thread: hands out scripted
// blocks; when they run out it either ends or (endless) keeps delivering
// empty blocks, like a quiet adapter.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "acquisition/data_fetch.h"

namespace vx::test {

class ScriptedSource : public BlockSource {
 public:
  explicit ScriptedSource(bool endless = false) : endless_(endless) {}
  void Add(const S_DRV_DATA_BLOCK& b) {
    std::lock_guard lock(m_);
    blocks_.push_back(b);
  }
  // Before the fetch numbered n (from 1) the source waits until ready()
  // holds (for at most ten seconds): the run's steps up to there can be
  // seen to have acted before it goes on.
  void WaitBefore(std::size_t n, std::function<bool()> ready) {
    waitAt_ = n;
    ready_ = std::move(ready);
  }
  bool Fetch(S_DRV_DATA_BLOCK& block) override {
    if (++fetches_ == waitAt_ && ready_) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!ready_() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!ready_()) waitTimedOut_.store(true);
    }
    std::lock_guard lock(m_);
    if (!blocks_.empty()) {
      block = blocks_.front();
      blocks_.pop_front();
      return true;
    }
    if (!endless_) return false;
    block = S_DRV_DATA_BLOCK{};
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return true;
  }
  std::size_t Fetches() const { return fetches_.load(); }

  // The condition of WaitBefore did not come within its bound.
  bool WaitTimedOut() const { return waitTimedOut_.load(); }

 private:
  std::mutex m_;
  std::deque<S_DRV_DATA_BLOCK> blocks_;
  bool endless_;
  std::atomic<std::size_t> fetches_{0};
  std::atomic<bool> waitTimedOut_{false};
  std::size_t waitAt_ = 0;
  std::function<bool()> ready_;
};

}  // namespace vx::test
