/*
 * Real time comes from steady_clock and real waits; manual time moves only through Advance, so a
 * manual wait returns without sleeping.
 */
#include "emulator/emu_clock.h"

#include <chrono>

namespace vx::emu {

uint64_t SteadyEmuClock::NowNs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyEmuClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t ns) {
  // Without a predicate a spurious wake-up also ends the wait, so callers must recheck their
  // state.
  cv.wait_for(lock, std::chrono::nanoseconds(ns));
}

uint64_t ManualEmuClock::NowNs() {
  std::lock_guard g(m_);
  return now_;
}

// The caller's lock stays held throughout, unlike in a real wait.
void ManualEmuClock::WaitFor(std::unique_lock<std::mutex>&, std::condition_variable&, uint64_t ns) {
  Advance(ns);
}

void ManualEmuClock::Advance(uint64_t ns) {
  std::lock_guard g(m_);
  now_ += ns;
}

}  // namespace vx::emu
