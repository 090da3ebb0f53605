// Data syncs of a file on a thread of its own.
#include "platform/background_sync.h"

#include <fcntl.h>

#include <new>

#include "platform/regular_file.h"
#include "platform/thread_start.h"

namespace vx {

std::unique_ptr<BackgroundDataSync> BackgroundDataSync::Start(int fd) {
  UniqueFd own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!own) return nullptr;
  std::unique_ptr<BackgroundDataSync> sync(new (std::nothrow) BackgroundDataSync(std::move(own)));
  if (!sync || !TryStartThread(sync->thread_, &BackgroundDataSync::Run, sync.get())) return nullptr;
  return sync;
}

BackgroundDataSync::BackgroundDataSync(UniqueFd fd) : fd_(std::move(fd)) {}

BackgroundDataSync::~BackgroundDataSync() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void BackgroundDataSync::Request() {
  {
    std::lock_guard lock(mutex_);
    ++requested_;
  }
  cv_.notify_all();
}

void BackgroundDataSync::Abandon() {
  std::lock_guard lock(mutex_);
  requested_ = underWay_;  // the one under way, if any, still ends
}

bool BackgroundDataSync::WaitIdle() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return done_ >= requested_; });
  return !Failed();
}

void BackgroundDataSync::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || done_ < requested_; });
    if (done_ >= requested_) return;  // stopped with nothing left to do
    // This sync serves every request made so far.
    underWay_ = requested_;
    lock.unlock();
    const bool ok = SyncFileData(fd_.get());
    lock.lock();
    if (!ok) failed_.store(true, std::memory_order_release);
    done_ = underWay_;
    cv_.notify_all();
  }
}

}  // namespace vx
