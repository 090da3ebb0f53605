/*
 * Moves data messages from one producer to a slower socket through a ring of fixed cells. Push
 * fills the cell at tail_ under the lock; the feed thread writes batches from head_ without it and
 * then frees them. Push only reports that the plug-in has fallen behind; ending the feed then
 * takes a call of Fail.
 */
#include "plugins/plugin_feed.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/shortage_texts.h"
#include "plugins/plugin_texts.h"

namespace vx {

// At least 2 cells: with 1, half the capacity would be 0 and Push could never clear behind_ again.
PluginFeed::PluginFeed(Writer writer, FailureHandler onFailure, std::chrono::milliseconds behindLimit,
                       std::size_t capacity)
    : writer_(std::move(writer)),
      onFailure_(std::move(onFailure)),
      behindLimit_(behindLimit),
      cells_(std::max<std::size_t>(capacity, 2)),
      thread_([this] { Serve(); }) {}

PluginFeed::~PluginFeed() { Stop(); }

PluginFeed::PushResult PluginFeed::Push(std::span<const uint8_t> message) {
  if (ended_.load()) return PushResult::Ended;
  const std::size_t size = std::min(message.size(), kPiMaxDataMessage);
  const std::size_t capacity = cells_.size();
  std::size_t queued = 0;
  bool wasEmpty = false;
  {
    std::lock_guard lock(m_);
    // Both counters only grow, and the remainder picks the cell: with 1024 cells, head_ 1000 and
    // tail_ 1030, 30 are queued and the next goes to cell 6.
    queued = static_cast<std::size_t>(tail_ - head_);
    if (queued < capacity) {
      Cell& cell = cells_[tail_ % capacity];
      cell.size = static_cast<uint16_t>(size);
      std::memcpy(cell.bytes.data(), message.data(), size);
      wasEmpty = queued == 0;
      ++tail_;
    }
  }
  if (queued >= capacity) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    if (!behind_) {
      behind_ = true;
      behindSince_ = now;
    } else if (now - behindSince_ >= behindLimit_) {
      return PushResult::FallenBehind;
    }
    if (!dropReported_) {
      dropReported_ = true;
      return PushResult::FirstDrop;
    }
    return PushResult::Dropped;
  }
  // Behind until the plug-in has caught up with half of the queue.
  if (queued + 1 <= capacity / 2) behind_ = false;
  // The feed thread sleeps only on an empty queue, so other pushes need no wake-up.
  if (wasEmpty) cv_.notify_one();
  return PushResult::Queued;
}

void PluginFeed::Fail(const std::string& text) {
  if (ended_.exchange(true)) return;
  cv_.notify_one();
  if (onFailure_) onFailure_(text);
}

void PluginFeed::Stop() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  cv_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void PluginFeed::Serve() {
  // An exception leaving the thread function would terminate the program.
  try {
    ServeBatches();
  } catch (const std::bad_alloc&) {
    // The connection ends: its data cannot be written on.
    try {
      Fail(NoMemoryText(pitext::kSessionClosed));
    } catch (const std::bad_alloc&) {
      ended_.store(true);  // the producer stops; the owner closes the slot
    }
  }
}

void PluginFeed::ServeBatches() {
  const std::size_t capacity = cells_.size();
  std::unique_lock lock(m_);
  for (;;) {
    cv_.wait(lock, [this] { return stop_ || ended_.load() || head_ != tail_; });
    if (stop_ || ended_.load()) return;
    // One batch: the cells between head and tail are the feed thread's
    // until head moves past them, so they are written without the lock.
    const uint64_t begin = head_;
    const uint64_t end = begin + std::min<uint64_t>(tail_ - head_, kBatch);
    lock.unlock();
    std::array<std::span<const uint8_t>, kBatch> batch;
    for (uint64_t i = begin; i < end; ++i) {
      const Cell& cell = cells_[i % capacity];
      batch[i - begin] = std::span<const uint8_t>(cell.bytes.data(), cell.size);
    }
    if (ended_.load()) return;
    std::string text;
    if (!writer_(std::span(batch.data(), end - begin), text)) {
      Fail(text);
      return;
    }
    lock.lock();
    // Moved only after the write: until then Push counts these cells as queued and cannot
    // overwrite them.
    head_ = end;
  }
}

}  // namespace vx
