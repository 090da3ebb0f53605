/*
 * Wraps Unix SOCK_SEQPACKET sockets: setting up and removing listeners, connecting and accepting,
 * checking the peer, and moving messages singly or in batches. The send and receive calls use
 * MSG_DONTWAIT and report a full or empty socket as wouldBlock; the waiting forms loop over them
 * with poll in between. Interrupted polls, connects, accepts, sends and receives are repeated. A
 * listener's file identity goes from ListenSeqPacket to RemoveOwnSocketFile, which deletes the
 * path only while the two still match.
 */
#include "platform/seqpacket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace vx {

namespace {

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() > MaxSocketPathLength()) return false;
  // The copy brings no terminating NUL; the memset above has already put it there, and the length
  // check leaves room for it.
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

void SetError(int* error, int value) {
  if (error) *error = value;
}

WaitResult WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs);
    if (n > 0) {
      if (p.revents & POLLNVAL) return WaitResult::Error;
      return WaitResult::Ready;  // ready, hung up or in error: the next call tells
    }
    if (n == 0) return WaitResult::Timeout;
    if (errno != EINTR) return WaitResult::Error;
  }
}

// Repeats io while it would block, waiting for events between the tries.
template <typename Io>
IoResult RetryWhenReady(int fd, short events, int timeoutMs, Io io) {
  for (;;) {
    IoResult r = io();
    if (!r.wouldBlock) return r;
    const WaitResult w = WaitFor(fd, events, timeoutMs);
    // The last try's wouldBlock is still set, so callers see a time-out as wouldBlock with error
    // 0.
    if (w == WaitResult::Timeout) return r;
    if (w == WaitResult::Error) return IoResult{0, false, false, false, EBADF};
  }
}

// True when someone listens at the address (a pending connection counts; a
// full queue too). Otherwise probeError tells why not (ECONNREFUSED: a file
// without a listener).
bool ConnectProbe(const sockaddr_un& addr, int& probeError) {
  UniqueFd probe(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!probe) {
    probeError = errno;
    return false;
  }
  int rc;
  do {
    rc = ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0 || errno == EAGAIN || errno == EINPROGRESS) return true;
  probeError = errno;
  return false;
}

}  // namespace

// The one byte taken off is for the NUL: on Linux sun_path has 108 bytes, so a path of 107 fits.
std::size_t MaxSocketPathLength() { return sizeof(sockaddr_un{}.sun_path) - 1; }

UniqueFd ListenSeqPacket(const std::string& path, int backlog, int* error, SocketFileId* made) {
  sockaddr_un addr{};
  if (!FillAddress(path, addr)) {
    SetError(error, ENAMETOOLONG);
    return {};
  }
  struct stat st {};
  // lstat does not follow a symbolic link, so a link at path counts as a foreign file (EEXIST)
  // even when it points to a socket.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      SetError(error, EEXIST);
      return {};
    }
    // Only a socket file nobody listens on any more is ours to replace.
    int probeError = 0;
    if (ConnectProbe(addr, probeError)) {
      SetError(error, EADDRINUSE);
      return {};
    }
    // ENOENT means the file went away between lstat and the probe, which leaves the path free just
    // as a dead socket does. Other probe errors do not prove the listener gone, so the file stays.
    if (probeError != ECONNREFUSED && probeError != ENOENT) {
      SetError(error, probeError);
      return {};
    }
    ::unlink(path.c_str());
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // The tests stop at the first failing step, so errno still belongs to that step when it is
  // reported.
  if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd.get(), backlog) != 0) {
    SetError(error, errno);
    return {};
  }
  // bind created the file, so its identity can only be taken now. If lstat fails, *made keeps what
  // the caller put there.
  if (made && ::lstat(path.c_str(), &st) == 0) *made = SocketFileId{st.st_dev, st.st_ino};
  return fd;
}

bool RemoveOwnSocketFile(const std::string& path, const SocketFileId& made) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  // An inode number is unique only within its device, so both must match.
  if (st.st_dev != made.dev || st.st_ino != made.ino) return false;
  return ::unlink(path.c_str()) == 0;
}

UniqueFd ConnectSeqPacket(const std::string& path, int* error) {
  sockaddr_un addr{};
  if (!FillAddress(path, addr)) {
    SetError(error, ENAMETOOLONG);
    return {};
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!fd) {
    SetError(error, errno);
    return {};
  }
  int rc;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    SetError(error, errno);
    return {};
  }
  return fd;
}

UniqueFd AcceptPending(int listenFd, int* error) {
  for (;;) {
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) return UniqueFd(fd);
    if (errno == EINTR) continue;
    // Both names for "nothing pending" are folded into EAGAIN, so callers need to test one value
    // only.
    SetError(error, errno == EWOULDBLOCK ? EAGAIN : errno);
    return {};
  }
}

WaitResult WaitReadable(int fd, int timeoutMs) { return WaitFor(fd, POLLIN, timeoutMs); }
WaitResult WaitWritable(int fd, int timeoutMs) { return WaitFor(fd, POLLOUT, timeoutMs); }

bool GetPeerCred(int fd, PeerCred& cred) {
  ucred uc{};
  socklen_t len = sizeof uc;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &uc, &len) != 0 || len != sizeof uc) return false;
  cred.pid = uc.pid;
  cred.uid = uc.uid;
  cred.gid = uc.gid;
  return true;
}

// A peer with uid 1000 and pid 42 passes for (1000, 0) and (1000, 42), but not for (1000, 43).
bool PeerAllowed(const PeerCred& cred, uid_t uid, pid_t pid) {
  if (cred.uid != uid) return false;
  return pid == 0 || cred.pid == pid;
}

IoResult SendPacket(int fd, std::span<const uint8_t> bytes) {
  IoResult r;
  for (;;) {
    // MSG_DONTWAIT applies to this call alone, so it returns at once even on the blocking
    // descriptors from ConnectSeqPacket.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      r.bytes = static_cast<std::size_t>(n);
      return r;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) r.wouldBlock = true;
    else r.error = errno;
    return r;
  }
}

IoResult ReceivePacket(int fd, std::span<uint8_t> buffer) {
  IoResult r;
  iovec iov{buffer.data(), buffer.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  for (;;) {
    const ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT);
    if (n > 0) {
      r.bytes = static_cast<std::size_t>(n);
      // recvmsg returns just the bytes that fit; only this flag shows that the rest of the message
      // was dropped.
      r.truncated = (msg.msg_flags & MSG_TRUNC) != 0;
      return r;
    }
    if (n == 0) {
      // A zero-length message cannot be told from the end; both end the talk.
      r.eof = true;
      return r;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) r.wouldBlock = true;
    else r.error = errno;
    return r;
  }
}

BatchResult SendPackets(int fd, std::span<const std::span<const uint8_t>> messages) {
  constexpr std::size_t kChunk = 64;  // messages handed to one system call
  std::array<mmsghdr, kChunk> headers;
  std::array<iovec, kChunk> iovs;
  BatchResult result;
  while (result.count < messages.size()) {
    // 150 messages go out in rounds of at most 64: 64, 64 and 22 if each call takes all it is
    // given.
    const std::size_t n = std::min(kChunk, messages.size() - result.count);
    for (std::size_t i = 0; i < n; ++i) {
      const std::span<const uint8_t> m = messages[result.count + i];
      // iovec has no const form; sending only reads the bytes.
      iovs[i] = iovec{const_cast<uint8_t*>(m.data()), m.size()};
      headers[i] = mmsghdr{};
      headers[i].msg_hdr.msg_iov = &iovs[i];
      headers[i].msg_hdr.msg_iovlen = 1;
    }
    const int sent = ::sendmmsg(fd, headers.data(), static_cast<unsigned>(n), MSG_DONTWAIT | MSG_NOSIGNAL);
    // sendmmsg fails only when not even the first message of the round went out, so count,
    // including earlier rounds, is exact and stop describes the message at count.
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) result.stop.wouldBlock = true;
      else result.stop.error = errno;
      return result;
    }
    // One message each: a message that went out short ends the batch.
    for (int i = 0; i < sent; ++i) {
      const std::size_t len = headers[static_cast<std::size_t>(i)].msg_len;
      // count rises by one each turn, so messages[count] is the message that headers[i] describes.
      if (len != messages[result.count].size()) {
        result.stop.bytes = len;
        return result;
      }
      ++result.count;
    }
    // Fewer than asked: the next call tells whether the socket is full or failed.
  }
  return result;
}

BatchResult ReceivePackets(int fd, std::span<const std::span<uint8_t>> buffers, std::span<std::size_t> sizes) {
  constexpr std::size_t kChunk = 64;
  std::array<mmsghdr, kChunk> headers;
  std::array<iovec, kChunk> iovs;
  BatchResult result;
  // One call takes at most 64 messages, however many buffers are given; the caller calls again for
  // more.
  const std::size_t n = std::min({kChunk, buffers.size(), sizes.size()});
  for (std::size_t i = 0; i < n; ++i) {
    iovs[i] = iovec{buffers[i].data(), buffers[i].size()};
    headers[i] = mmsghdr{};
    headers[i].msg_hdr.msg_iov = &iovs[i];
    headers[i].msg_hdr.msg_iovlen = 1;
  }
  // Without buffers the result is count 0 and no stop reason. Going on could turn a return of 0
  // messages into a false eof.
  if (n == 0) return result;
  for (;;) {
    const int got = ::recvmmsg(fd, headers.data(), static_cast<unsigned>(n), MSG_DONTWAIT, nullptr);
    if (got > 0) {
      for (int i = 0; i < got; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // A zero-length message cannot be told from the end: the batch ends before it.
        if (headers[k].msg_len == 0) {
          // After messages already counted, eof stays unset: the caller gets those first and has
          // to call again to learn of a close.
          if (k == 0) result.stop.eof = true;
          break;
        }
        sizes[k] = std::min<std::size_t>(headers[k].msg_len, buffers[k].size());
        // One flag serves the whole batch and does not tell which message was cut.
        if (headers[k].msg_hdr.msg_flags & MSG_TRUNC) result.stop.truncated = true;
        ++result.count;
      }
      return result;
    }
    if (got == 0) {
      result.stop.eof = true;
      return result;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) result.stop.wouldBlock = true;
    else result.stop.error = errno;
    return result;
  }
}

IoResult SendPacketWait(int fd, std::span<const uint8_t> bytes, int timeoutMs) {
  // Each try offers the whole message again, which is right because a try that would block has
  // sent none of it.
  return RetryWhenReady(fd, POLLOUT, timeoutMs, [&] { return SendPacket(fd, bytes); });
}

IoResult ReceivePacketWait(int fd, std::span<uint8_t> buffer, int timeoutMs) {
  return RetryWhenReady(fd, POLLIN, timeoutMs, [&] { return ReceivePacket(fd, buffer); });
}

}  // namespace vx
