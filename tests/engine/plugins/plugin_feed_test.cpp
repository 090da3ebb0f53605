// The data queue of one plug-in connection: the producer never waits, a full
// queue drops and counts, the first drop and a plug-in that stays behind are
// told apart, and a failure ends the feed once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugins/plugin_feed.h"

using namespace vx;
using namespace std::chrono_literals;
using Push = PluginFeed::PushResult;

namespace {

// A writer that blocks until it is opened, and records what it wrote.
class GatedWriter {
 public:
  PluginFeed::Writer Writer() {
    return [this](std::span<const uint8_t> message, std::string& text) {
      std::unique_lock lock(m_);
      ++entered_;
      cv_.notify_all();
      cv_.wait(lock, [this] { return open_; });
      if (failWith_.size()) {
        text = failWith_;
        return false;
      }
      written_.push_back(message.empty() ? 0 : message[0]);
      cv_.notify_all();
      return true;
    };
  }
  void Open(std::string failWith = {}) {
    std::lock_guard lock(m_);
    open_ = true;
    failWith_ = std::move(failWith);
    cv_.notify_all();
  }
  bool WaitEntered(int n) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, 10s, [&] { return entered_ >= n; });
  }
  bool WaitWritten(std::size_t n) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, 10s, [&] { return written_.size() >= n; });
  }
  std::vector<uint8_t> Written() {
    std::lock_guard lock(m_);
    return written_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  int entered_ = 0;
  std::string failWith_;
  std::vector<uint8_t> written_;
};

std::vector<uint8_t> Message(uint8_t first) { return std::vector<uint8_t>(100, first); }

}  // namespace

TEST(PluginFeed, FullQueueDropsNewMessagesAndTellsTheFirstDropOnce) {
  GatedWriter gate;
  std::vector<std::string> failures;
  PluginFeed feed(gate.Writer(), [&](const std::string& t) { failures.push_back(t); }, 1h, 4);
  EXPECT_EQ(feed.Push(Message(1)), Push::Queued);
  ASSERT_TRUE(gate.WaitEntered(1));  // the plug-in holds the first one
  for (uint8_t i = 2; i <= 4; ++i) EXPECT_EQ(feed.Push(Message(i)), Push::Queued);
  EXPECT_EQ(feed.Push(Message(5)), Push::FirstDrop);
  EXPECT_EQ(feed.Push(Message(6)), Push::Dropped);
  EXPECT_EQ(feed.Dropped(), 2u);
  gate.Open();
  ASSERT_TRUE(gate.WaitWritten(4));
  EXPECT_EQ(gate.Written(), (std::vector<uint8_t>{1, 2, 3, 4}));
  // Caught up: queued again; a later overflow is counted but not told again.
  EXPECT_EQ(feed.Push(Message(7)), Push::Queued);
  ASSERT_TRUE(gate.WaitWritten(5));
  EXPECT_EQ(feed.Dropped(), 2u);
  EXPECT_TRUE(failures.empty());
}

TEST(PluginFeed, StayingFullForTheLimitMeansFallenBehind) {
  GatedWriter gate;
  PluginFeed feed(gate.Writer(), {}, 0ms, 2);
  EXPECT_EQ(feed.Push(Message(1)), Push::Queued);
  ASSERT_TRUE(gate.WaitEntered(1));
  EXPECT_EQ(feed.Push(Message(2)), Push::Queued);
  EXPECT_EQ(feed.Push(Message(3)), Push::FirstDrop);  // the full spell starts
  EXPECT_EQ(feed.Push(Message(4)), Push::FallenBehind);
  gate.Open();
}

TEST(PluginFeed, AFailureEndsTheFeedOnce) {
  GatedWriter gate;
  std::vector<std::string> failures;
  std::mutex m;
  PluginFeed feed(gate.Writer(), [&](const std::string& t) {
    std::lock_guard lock(m);
    failures.push_back(t);
  }, 1h);
  EXPECT_EQ(feed.Push(Message(1)), Push::Queued);
  ASSERT_TRUE(gate.WaitEntered(1));
  EXPECT_EQ(feed.Push(Message(2)), Push::Queued);
  gate.Open("broken");
  for (int i = 0; i < 1000 && !feed.Ended(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(feed.Ended());
  feed.Fail("again");
  EXPECT_EQ(feed.Push(Message(3)), Push::Ended);
  feed.Stop();
  EXPECT_EQ(failures, std::vector<std::string>{"broken"});
  EXPECT_EQ(feed.Dropped(), 0u);
}
