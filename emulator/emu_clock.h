// The clock that paces the emulated adapter, injectable so that tests and
// benchmarks can drive time themselves. Which thread: any.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vx::emu {

class EmuClock {
 public:
  virtual ~EmuClock() = default;
  // Monotonic nanoseconds.
  virtual uint64_t NowNs() = 0;
  // Waits up to ns on cv (lock held by the caller, released while waiting);
  // a notify may end the wait early.
  virtual void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t ns) = 0;
};

// steady_clock and a real wait.
class SteadyEmuClock : public EmuClock {
 public:
  uint64_t NowNs() override;
  void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t ns) override;
};

// A clock that only moves when told to, or by the time a wait asks for.
class ManualEmuClock : public EmuClock {
 public:
  uint64_t NowNs() override;
  void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t ns) override;
  void Advance(uint64_t ns);

 private:
  std::mutex m_;
  uint64_t now_ = 1'000'000'000;
};

}  // namespace vx::emu
