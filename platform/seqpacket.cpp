#include "platform/seqpacket.h"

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

std::size_t MaxSocketPathLength() { return sizeof(sockaddr_un{}.sun_path) - 1; }

UniqueFd ListenSeqPacket(const std::string& path, int backlog, int* error, SocketFileId* made) {
  sockaddr_un addr{};
  if (!FillAddress(path, addr)) {
    SetError(error, ENAMETOOLONG);
    return {};
  }
  struct stat st {};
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
    if (probeError != ECONNREFUSED && probeError != ENOENT) {
      SetError(error, probeError);
      return {};
    }
    ::unlink(path.c_str());
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd.get(), backlog) != 0) {
    SetError(error, errno);
    return {};
  }
  if (made && ::lstat(path.c_str(), &st) == 0) *made = SocketFileId{st.st_dev, st.st_ino};
  return fd;
}

bool RemoveOwnSocketFile(const std::string& path, const SocketFileId& made) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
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

bool PeerAllowed(const PeerCred& cred, uid_t uid, pid_t pid) {
  if (cred.uid != uid) return false;
  return pid == 0 || cred.pid == pid;
}

IoResult SendPacket(int fd, std::span<const uint8_t> bytes) {
  IoResult r;
  for (;;) {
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

IoResult SendPacketWait(int fd, std::span<const uint8_t> bytes, int timeoutMs) {
  return RetryWhenReady(fd, POLLOUT, timeoutMs, [&] { return SendPacket(fd, bytes); });
}

IoResult ReceivePacketWait(int fd, std::span<uint8_t> buffer, int timeoutMs) {
  return RetryWhenReady(fd, POLLIN, timeoutMs, [&] { return ReceivePacket(fd, buffer); });
}

}  // namespace vx
