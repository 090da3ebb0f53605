// Engine-private: not on the include path of the windows.
// A queue of jobs served by one thread, in order. Callers enqueue and return.
// Threads: Post from any thread; Stop and the destructor from the owner.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "core/shortage_texts.h"
#include "plugins/plugin_texts.h"

namespace vx {

class ControlStrand {
 public:
  ControlStrand() : thread_([this] { Serve(); }) {}
  ~ControlStrand() { Stop(); }
  ControlStrand(const ControlStrand&) = delete;
  ControlStrand& operator=(const ControlStrand&) = delete;

  // False once the strand is stopping.
  // False also when the memory for the job cannot be had.
  bool Post(std::function<void()> job) {
    {
      std::lock_guard lock(m_);
      if (stopping_) return false;
      try {
        jobs_.push_back(std::move(job));
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    cv_.notify_one();
    return true;
  }

  // Runs the jobs already queued, then ends the thread and joins it.
  // Not to be called from a job of this strand.
  void Stop() {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Serve() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      try {
        job();
      } catch (const std::bad_alloc&) {
        // This exchange is left out; the strand serves the next.
        ShowNoMemory(pitext::kMessageNotSent);
      }
      lock.lock();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts after the members above exist
};

}  // namespace vx
