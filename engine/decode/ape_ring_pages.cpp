// Pages of a reserved region taken ahead of its writer.
#include "decode/ape_ring_pages.h"

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/thread_start.h"

namespace vx {

void CommitPages(void* p, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (begin + page - 1) / page * page, end = (begin + bytes) / page * page;
  // Older systems refuse the call: the pages then come with their first writes.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}

PageCommitter::PageCommitter(uint8_t* base, std::size_t bytes) : base_(base), bytes_(bytes) {
  if (bytes_ < kThreadFrom) return;
  // Without a thread to spare the region is served at once, as a small one.
  TryStartThread(thread_, &PageCommitter::Run, this);
}

PageCommitter::~PageCommitter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

std::size_t PageCommitter::TargetFor(std::size_t end, std::size_t bytes) {
  const std::size_t lead = std::min(end / 4, kMaxLead);
  return std::min(bytes, (end + lead + kStep - 1) / kStep * kStep);
}

void PageCommitter::Ask(std::size_t end) {
  const std::size_t target = TargetFor(end, bytes_);
  // Asked again once the writer is half way into the lead.
  askAt_ = end + (target - std::min(target, end)) / 2;
  if (target >= bytes_) askAt_ = bytes_;  // all asked for
  askedEnd_.store(std::max(askedEnd_.load(std::memory_order_relaxed), target), std::memory_order_relaxed);
  if (!thread_.joinable()) {
    if (target > committed_) CommitPages(base_ + committed_, target - committed_);
    committed_ = std::max(committed_, target);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    asked_ = std::max(asked_, target);
  }
  cv_.notify_one();
}

void PageCommitter::Restart() {
  askAt_ = 0;
  committed_ = 0;
  askedEnd_.store(0, std::memory_order_relaxed);
  if (!thread_.joinable()) return;
  std::lock_guard lock(mutex_);
  ++generation_;
  asked_ = 0;
  done_ = 0;
}

void PageCommitter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || done_ < asked_; });
    if (stop_) return;
    // One step at a time: a restart or a stop is seen between steps.
    const uint64_t generation = generation_;
    const std::size_t from = done_, to = std::min(asked_, from + kStep);
    lock.unlock();
    CommitPages(base_ + from, to - from);
    lock.lock();
    if (generation == generation_) done_ = std::max(done_, to);
  }
}

}  // namespace vx
