/*
 * Lets threads of one process share events and mutexes by name. Each kind has its own map of
 * shared pointers behind its own lock: create finds or makes an entry, open only finds one, and
 * close drops the map's reference. Creating a name again after its close gives a new object,
 * unrelated to the one earlier holders still have.
 */
#include "platform/named_sync.h"

#include <map>

namespace vx {

void ManualResetEvent::Set() {
  {
    std::lock_guard lock(m_);
    set_ = true;
  }
  // Called after the lock is released, so a woken thread need not block on m_ at once.
  cv_.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard lock(m_);
  set_ = false;
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard lock(m_);
  return set_;
}

void ManualResetEvent::Wait() const {
  std::unique_lock lock(m_);
  // The condition is tested before sleeping and after each wake-up, so a set event returns at once
  // and a spurious wake-up does not end the wait.
  cv_.wait(lock, [this] { return set_; });
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_);
  return cv_.wait_for(lock, timeout, [this] { return set_; });
}

namespace {

template <typename T>
struct Registry {
  std::mutex m;
  std::map<std::string, std::shared_ptr<T>> items;
};

Registry<ManualResetEvent>& Events() {
  static Registry<ManualResetEvent> r;
  return r;
}
Registry<std::mutex>& Mutexes() {
  static Registry<std::mutex> r;
  return r;
}

}  // namespace

std::shared_ptr<ManualResetEvent> CreateNamedEvent(const std::string& name, bool initiallySet) {
  auto& r = Events();
  std::lock_guard lock(r.m);
  // A new name gets a null slot here, which the next line fills.
  auto& slot = r.items[name];
  if (!slot) slot = std::make_shared<ManualResetEvent>(initiallySet);
  return slot;
}

std::shared_ptr<ManualResetEvent> OpenNamedEvent(const std::string& name) {
  auto& r = Events();
  std::lock_guard lock(r.m);
  auto it = r.items.find(name);
  return it == r.items.end() ? nullptr : it->second;
}

void CloseNamedEvent(const std::string& name) {
  auto& r = Events();
  std::lock_guard lock(r.m);
  r.items.erase(name);
}

std::shared_ptr<std::mutex> CreateNamedMutex(const std::string& name) {
  auto& r = Mutexes();
  std::lock_guard lock(r.m);
  auto& slot = r.items[name];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

std::shared_ptr<std::mutex> OpenNamedMutex(const std::string& name) {
  auto& r = Mutexes();
  std::lock_guard lock(r.m);
  auto it = r.items.find(name);
  return it == r.items.end() ? nullptr : it->second;
}

void CloseNamedMutex(const std::string& name) {
  auto& r = Mutexes();
  std::lock_guard lock(r.m);
  r.items.erase(name);
}

}  // namespace vx
