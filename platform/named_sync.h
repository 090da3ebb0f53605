// Named manual-reset events and named mutexes, in-process, found by name.
// Which thread: any. Objects live as long as someone holds them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace vx {

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
  void Set();
  void Reset();
  bool IsSet() const;
  void Wait() const;
  // True when the event was set within the time-out.
  bool WaitFor(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  bool set_;
};

// Creates the event, or returns the existing one of that name (its state then
// stays as it is).
std::shared_ptr<ManualResetEvent> CreateNamedEvent(const std::string& name, bool initiallySet);
// The event of that name, or null when none exists.
std::shared_ptr<ManualResetEvent> OpenNamedEvent(const std::string& name);
// Forgets the name (holders keep their object).
void CloseNamedEvent(const std::string& name);

std::shared_ptr<std::mutex> CreateNamedMutex(const std::string& name);
std::shared_ptr<std::mutex> OpenNamedMutex(const std::string& name);
void CloseNamedMutex(const std::string& name);

}  // namespace vx
