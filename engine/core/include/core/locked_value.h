// A value shared between threads as a whole: set and read as copies under a
// short lock. For tables that one thread replaces and others read (node
// descriptions, the replayed file's information).
//
// Threads: any.
#pragma once

#include <mutex>

namespace vx {

template <typename T>
class LockedValue {
 public:
  LockedValue() = default;
  explicit LockedValue(const T& value) : value_(value) {}

  T Get() const {
    std::lock_guard lock(m_);
    return value_;
  }
  void Set(const T& value) {
    std::lock_guard lock(m_);
    value_ = value;
  }
  // Reads in place under the lock (no copy); fn must not call back into this value.
  template <typename Fn>
  auto With(Fn&& fn) const {
    std::lock_guard lock(m_);
    return fn(value_);
  }

 private:
  mutable std::mutex m_;
  T value_{};
};

}  // namespace vx
