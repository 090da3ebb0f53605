// The data queue of one plug-in connection: the producer never waits, a full
// queue drops and counts, the first drop and a plug-in that stays behind are
// told apart, and a failure ends the feed once. Over a real socket: batches
// keep the messages whole and in order, and a slow reader costs messages,
// never the producer's time.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include "plugins/plugin_feed.h"
#include "plugins/plugin_pipes.h"
#include "plugins/plugin_texts.h"
#include "core/string_table.h"
#include "platform/seqpacket.h"
#include "support/address_limit.h"

using namespace vx;
using namespace std::chrono_literals;
using Push = PluginFeed::PushResult;

namespace {

// A writer that blocks until it is opened, and records what it wrote.
class GatedWriter {
 public:
  PluginFeed::Writer Writer() {
    return [this](std::span<const std::span<const uint8_t>> messages, std::string& text) {
      std::unique_lock lock(m_);
      ++entered_;
      cv_.notify_all();
      cv_.wait(lock, [this] { return open_; });
      if (failWith_.size()) {
        text = failWith_;
        return false;
      }
      for (const auto message : messages) written_.push_back(message.empty() ? 0 : message[0]);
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

struct SocketPair {
  UniqueFd writer, reader;
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0) {
      writer = UniqueFd(fds[0]);
      reader = UniqueFd(fds[1]);
      const int small = 4096;  // a few messages fill the socket
      ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    }
  }
};

// Data write time-outs long enough for a loaded machine; restored after.
class LongDataTimeOut {
 public:
  LongDataTimeOut() : saved_(PluginPipeTimings()) { PluginPipeTimings().dataSteps = 3000; }
  ~LongDataTimeOut() { PluginPipeTimings() = saved_; }

 private:
  PipeTimings saved_;
};

// Message number i: 200 bytes, the number in the first four.
std::vector<uint8_t> Numbered(uint32_t i) {
  std::vector<uint8_t> m(200, 0x5A);
  std::memcpy(m.data(), &i, sizeof i);
  return m;
}

uint32_t NumberOf(std::span<const uint8_t> m) {
  uint32_t i = 0;
  std::memcpy(&i, m.data(), sizeof i);
  return i;
}

// Reads numbered messages in batches until count have come (or 10 s pass
// without one); returns their numbers in arrival order.
std::vector<uint32_t> ReadNumbers(int fd, std::size_t count) {
  std::vector<uint32_t> numbers;
  std::vector<std::vector<uint8_t>> storage(32, std::vector<uint8_t>(kPiMaxDataMessage));
  std::vector<std::span<uint8_t>> buffers(storage.begin(), storage.end());
  std::vector<std::size_t> sizes(buffers.size());
  while (numbers.size() < count) {
    const BatchResult r = ReceivePackets(fd, buffers, sizes);
    if (r.count == 0) {
      if (!r.stop.wouldBlock || WaitReadable(fd, 10000) != WaitResult::Ready) break;
      continue;
    }
    for (std::size_t i = 0; i < r.count; ++i) {
      EXPECT_EQ(sizes[i], 200u);
      numbers.push_back(NumberOf(std::span<const uint8_t>(storage[i].data(), sizes[i])));
    }
  }
  return numbers;
}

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

// Memory that runs out while a batch is written ends the connection with
// its message; the program goes on.
TEST(PluginFeed, MemoryThatRunsOutInAWriteEndsTheFeedWithItsMessage) {
  if (!test::kAddressLimitTestable) GTEST_SKIP() << "forked child under a sanitizer";
  EXPECT_EQ(test::RunWithAddressRoom(uint64_t{1} << 40, [] {
              std::mutex m;
              std::vector<std::string> failures;
              PluginFeed feed([](std::span<const std::span<const uint8_t>>, std::string&) -> bool {
                throw std::bad_alloc();
              }, [&](const std::string& t) {
                std::lock_guard lock(m);
                failures.push_back(t);
              }, 1h);
              feed.Push(Message(1));
              for (int i = 0; i < 1000 && !feed.Ended(); ++i) std::this_thread::sleep_for(10ms);
              if (!feed.Ended()) return 1;
              feed.Stop();
              return failures == std::vector<std::string>{"Not enough memory\nPlugin connection closed"} ? 0 : 2;
            }),
            0);
}

TEST(PluginFeed, BatchesOverASocketArriveWholeAndInOrderWhileTheReaderLags) {
  const LongDataTimeOut longer;
  SocketPair s;
  ASSERT_TRUE(s.writer && s.reader);
  // More than the socket holds: the writer's batches stop short and go on.
  constexpr uint32_t kCount = 3000;
  std::thread reader;
  std::vector<uint32_t> numbers;
  {
    PluginFeed feed(
        [fd = s.writer.get()](std::span<const std::span<const uint8_t>> messages, std::string& text) {
          return PIPipeWriteBatch(fd, messages, &text);
        },
        {}, 1h, kCount);
    reader = std::thread([&] { numbers = ReadNumbers(s.reader.get(), kCount); });
    for (uint32_t i = 0; i < kCount; ++i) {
      if (feed.Push(Numbered(i)) != Push::Queued) {
        ADD_FAILURE() << "not queued: " << i;
        break;
      }
    }
    reader.join();
    EXPECT_EQ(feed.Dropped(), 0u);
    EXPECT_FALSE(feed.Ended());
  }
  ASSERT_EQ(numbers.size(), kCount);
  for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(numbers[i], i);
}

TEST(PluginFeed, ASlowReaderLosesMessagesCountedOnceAndTheProducerNeverWaits) {
  const LongDataTimeOut longer;
  SocketPair s;
  ASSERT_TRUE(s.writer && s.reader);
  std::vector<std::string> failures;
  std::mutex m;
  PluginFeed feed(
      [fd = s.writer.get()](std::span<const std::span<const uint8_t>> messages, std::string& text) {
        return PIPipeWriteBatch(fd, messages, &text);
      },
      [&](const std::string& t) {
        std::lock_guard lock(m);
        failures.push_back(t);
      },
      1h, 16);
  // The plug-in reads nothing while the producer pushes far more than the
  // queue and the socket hold: every push returns at once (a push that
  // waited for the reader would never return here).
  constexpr uint32_t kPushed = 5000;
  std::size_t queued = 0;
  int firstDrops = 0;
  for (uint32_t i = 0; i < kPushed; ++i) {
    switch (feed.Push(Numbered(i))) {
      case Push::Queued: ++queued; break;
      case Push::FirstDrop: ++firstDrops; break;
      case Push::Dropped: break;
      default: ADD_FAILURE() << "unexpected push result at " << i;
    }
  }
  EXPECT_EQ(firstDrops, 1);
  EXPECT_EQ(queued + feed.Dropped(), kPushed);
  EXPECT_GT(feed.Dropped(), kPushed / 2);
  // What was queued still arrives, in order, without a gap being filled in.
  const std::vector<uint32_t> numbers = ReadNumbers(s.reader.get(), queued);
  ASSERT_EQ(numbers.size(), queued);
  for (std::size_t i = 1; i < numbers.size(); ++i) ASSERT_LT(numbers[i - 1], numbers[i]);
  feed.Stop();
  EXPECT_FALSE(feed.Ended());
  std::lock_guard lock(m);
  EXPECT_TRUE(failures.empty());
}

TEST(PluginPipes, ABatchNobodyReadsEndsWithTheDataTimeOut) {
  SocketPair s;
  ASSERT_TRUE(s.writer && s.reader);
  const PipeTimings saved = PluginPipeTimings();
  PluginPipeTimings().dataStepMs = 1;
  PluginPipeTimings().dataSteps = 3;
  std::vector<std::vector<uint8_t>> messages;
  for (uint32_t i = 0; i < 64; ++i) messages.push_back(Numbered(i));
  const std::vector<std::span<const uint8_t>> views(messages.begin(), messages.end());
  std::string text;
  EXPECT_FALSE(PIPipeWriteBatch(s.writer.get(), views, &text));
  EXPECT_EQ(text, pitext::kDataWriteTimeout);
  s.reader.reset();
  text.clear();
  EXPECT_FALSE(PIPipeWriteBatch(s.writer.get(), views, &text));
  // Closed with unread data: the system says reset (or broken pipe).
  EXPECT_TRUE(text == FormatWithNumber(pitext::kDataPipeError, ECONNRESET) ||
              text == FormatWithNumber(pitext::kDataPipeError, EPIPE))
      << text;
  PluginPipeTimings() = saved;
}
