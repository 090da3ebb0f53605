// Batched sends and receives on local message sockets: one message per
// entry, in order; a batch the socket cannot take whole is continued from
// where it stopped; failures are told for the message that failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <vector>

#include <sys/socket.h>

#include "platform/seqpacket.h"

using namespace vx;

namespace {

struct SocketPair {
  UniqueFd a, b;
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0) {
      a = UniqueFd(fds[0]);
      b = UniqueFd(fds[1]);
    }
  }
};

// Message i: its size from the table, every byte i.
std::vector<std::vector<uint8_t>> Messages(std::size_t count, std::span<const std::size_t> sizes) {
  std::vector<std::vector<uint8_t>> out;
  for (std::size_t i = 0; i < count; ++i) out.emplace_back(sizes[i % sizes.size()], static_cast<uint8_t>(i));
  return out;
}

std::vector<std::span<const uint8_t>> Views(const std::vector<std::vector<uint8_t>>& messages) {
  return {messages.begin(), messages.end()};
}

// Everything waiting on fd, in batches of up to 16 messages.
std::vector<std::vector<uint8_t>> ReceiveAll(int fd) {
  std::vector<std::vector<uint8_t>> out;
  std::vector<std::vector<uint8_t>> storage(16, std::vector<uint8_t>(2048));
  std::vector<std::span<uint8_t>> buffers(storage.begin(), storage.end());
  std::vector<std::size_t> sizes(buffers.size());
  for (;;) {
    const BatchResult r = ReceivePackets(fd, buffers, sizes);
    if (r.count == 0) return out;
    for (std::size_t i = 0; i < r.count; ++i) out.emplace_back(storage[i].begin(), storage[i].begin() + sizes[i]);
  }
}

}  // namespace

TEST(SeqPacketBatch, BatchesKeepMessageBoundariesAndOrder) {
  SocketPair s;
  ASSERT_TRUE(s.a && s.b);
  // More messages than one system call takes, of sizes from 1 byte up.
  const std::size_t sizes[] = {1, 7, 64, 500, 1024, 2};
  const auto messages = Messages(150, sizes);
  const auto views = Views(messages);
  const BatchResult sent = SendPackets(s.a.get(), views);
  ASSERT_EQ(sent.count, messages.size());
  EXPECT_TRUE(sent.stop.ok());
  EXPECT_EQ(ReceiveAll(s.b.get()), messages);

  // Nothing waiting: would block. A buffer too short cuts its message only.
  uint8_t small[4], large[16];
  const std::span<uint8_t> buffers[] = {small, large};
  std::size_t got[2] = {};
  EXPECT_TRUE(ReceivePackets(s.b.get(), buffers, got).stop.wouldBlock);
  const std::vector<uint8_t> longOne(10, 0xAA), shortOne(3, 0xBB);
  const std::span<const uint8_t> two[] = {longOne, shortOne};
  ASSERT_EQ(SendPackets(s.a.get(), two).count, 2u);
  const BatchResult r = ReceivePackets(s.b.get(), buffers, got);
  ASSERT_EQ(r.count, 2u);
  EXPECT_TRUE(r.stop.truncated);
  EXPECT_EQ(got[0], sizeof small);
  EXPECT_EQ(got[1], 3u);
  EXPECT_EQ(large[0], 0xBB);
}

TEST(SeqPacketBatch, APartialBatchContinuesFromWhereItStopped) {
  SocketPair s;
  ASSERT_TRUE(s.a && s.b);
  const int small = 4096;  // a few messages fill the socket
  ASSERT_EQ(::setsockopt(s.a.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  const std::size_t sizes[] = {1000};
  const auto messages = Messages(64, sizes);
  std::span<const std::span<const uint8_t>> rest;
  const auto views = Views(messages);
  rest = views;
  std::vector<std::vector<uint8_t>> received;
  int partials = 0;
  while (!rest.empty()) {
    const BatchResult r = SendPackets(s.a.get(), rest);
    if (r.count < rest.size()) {
      ASSERT_TRUE(r.stop.wouldBlock) << "error " << r.stop.error;
      ++partials;
    }
    rest = rest.subspan(r.count);
    for (auto& m : ReceiveAll(s.b.get())) received.push_back(std::move(m));
  }
  for (auto& m : ReceiveAll(s.b.get())) received.push_back(std::move(m));
  EXPECT_GT(partials, 0);  // the socket did stop the batch short
  EXPECT_EQ(received, messages);
}

TEST(SeqPacketBatch, AClosedPeerFailsTheBatchWithoutASignal) {
  SocketPair s;
  ASSERT_TRUE(s.a && s.b);
  s.b.reset();
  const std::vector<uint8_t> m(10, 1);
  const std::span<const uint8_t> one[] = {m, m};
  const BatchResult r = SendPackets(s.a.get(), one);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(r.stop.error, EPIPE);
  uint8_t buf[16];
  const std::span<uint8_t> buffers[] = {buf};
  std::size_t got[1] = {};
  SocketPair t;
  t.a.reset();
  EXPECT_TRUE(ReceivePackets(t.b.get(), buffers, got).stop.eof);
}
