// Engine-private: not on the include path of the windows.
// The data queue of one plug-in connection. The data fetch thread puts
// messages in and never waits for the plug-in; the feed's own thread takes
// them out in batches and writes them to the plug-in's data socket. A full
// queue drops new messages (counted); a plug-in that stays behind for the
// data time-out, or whose data socket fails, ends the feed through one gate,
// so its failure is handled once.
//
// Threads: Push and Fail from the data fetch thread (the one producer); the
// feed thread; Stop and the destructor from the owner, never from the feed
// thread or a failure handler. Dropped from any thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "plugins/plugin_protocol.h"

namespace vx {

class PluginFeed {
 public:
  // Messages the queue holds (about 1 MB of raw blocks).
  static constexpr std::size_t kCapacity = 1024;
  // Messages the feed thread takes out at a time (one batch, one wake-up).
  static constexpr std::size_t kBatch = 64;

  // Writes a batch of messages in order; false with the failure text when
  // it failed.
  using Writer = std::function<bool(std::span<const std::span<const uint8_t>> messages, std::string& errorText)>;
  // Called once when the feed ends by failure, with the text to show (empty:
  // the connection was closed by someone else, nothing to show).
  using FailureHandler = std::function<void(const std::string& text)>;

  // behindLimit: how long the queue may stay full before the plug-in counts
  // as not keeping up.
  PluginFeed(Writer writer, FailureHandler onFailure, std::chrono::milliseconds behindLimit,
             std::size_t capacity = kCapacity);
  ~PluginFeed();
  PluginFeed(const PluginFeed&) = delete;
  PluginFeed& operator=(const PluginFeed&) = delete;

  enum class PushResult {
    Queued,
    Dropped,       // the queue is full: the message is dropped and counted
    FirstDrop,     // as Dropped, the first drop of this connection
    FallenBehind,  // as Dropped, and the queue has been full for the limit
    Ended,         // the feed has ended: nothing is queued or counted
  };
  // Queues one data message (at most kPiMaxDataMessage bytes; longer ones
  // are cut to that).
  PushResult Push(std::span<const uint8_t> message);

  // Ends the feed (once; later calls do nothing) and calls the failure
  // handler with text. Queued messages are dropped.
  void Fail(const std::string& text);

  uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }
  bool Ended() const { return ended_.load(); }

  // Ends the feed thread (queued messages are dropped) and joins it.
  void Stop();

 private:
  struct Cell {
    uint16_t size = 0;
    std::array<uint8_t, kPiMaxDataMessage> bytes{};
  };
  void Serve();
  void ServeBatches();

  Writer writer_;
  FailureHandler onFailure_;
  const std::chrono::steady_clock::duration behindLimit_;
  std::vector<Cell> cells_;

  std::mutex m_;
  std::condition_variable cv_;
  uint64_t head_ = 0;  // next message to write (feed thread)
  uint64_t tail_ = 0;  // next free cell (producer)
  bool stop_ = false;
  // Producer only.
  bool dropReported_ = false;
  bool behind_ = false;
  std::chrono::steady_clock::time_point behindSince_{};

  std::atomic<bool> ended_{false};
  std::atomic<uint64_t> dropped_{0};
  std::thread thread_;  // last: starts after the members above exist
};

// The feed of a slot's current (or last) connection; null before the first.
// Any thread.
std::shared_ptr<PluginFeed> SlotFeedOf(int slot);

}  // namespace vx
