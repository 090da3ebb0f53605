// Local message sockets (AF_UNIX, SOCK_SEQPACKET): message boundaries are
// kept, so one send is one message. Every descriptor made here is
// close-on-exec. Listening and accepted sockets are non-blocking; the
// callers wait with poll. Which thread: any; a descriptor belongs to one owner.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/unique_fd.h"

namespace vx {

// The longest socket path that fits a sockaddr_un.
std::size_t MaxSocketPathLength();

// The file a listening socket made at its path, told apart from a file that
// another socket made there later.
struct SocketFileId {
  dev_t dev = 0;
  ino_t ino = 0;
};

// Binds and listens at path. A socket file left there by a socket that no
// longer listens is removed first; a socket that someone answers on is never
// removed (the call fails with EADDRINUSE), and anything else there makes it
// fail with EEXIST. errno-style code in *error on failure; *made receives
// the file the socket made.
UniqueFd ListenSeqPacket(const std::string& path, int backlog, int* error = nullptr, SocketFileId* made = nullptr);

// Removes the socket file at path only while it is still the one made (never
// a file that another socket put there since). Call it before the socket is
// closed: the open socket keeps its file's identity from being reused. True
// when it was removed.
bool RemoveOwnSocketFile(const std::string& path, const SocketFileId& made);

// Connects to a listening socket (blocking descriptor). EAGAIN means the
// listener's queue is full: retry.
UniqueFd ConnectSeqPacket(const std::string& path, int* error = nullptr);

// Takes one pending connection without waiting (non-blocking descriptor);
// invalid with *error EAGAIN when none is pending.
UniqueFd AcceptPending(int listenFd, int* error = nullptr);

enum class WaitResult { Ready, Timeout, Error };
// Waits until fd is readable (or hung up) / writable, at most timeoutMs (-1: no limit).
WaitResult WaitReadable(int fd, int timeoutMs);
WaitResult WaitWritable(int fd, int timeoutMs);

// The credentials of the connected peer (SO_PEERCRED).
struct PeerCred {
  pid_t pid = 0;
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
};
bool GetPeerCred(int fd, PeerCred& cred);

// A peer is accepted when it runs under uid and, when pid is not 0, is that
// process.
bool PeerAllowed(const PeerCred& cred, uid_t uid, pid_t pid);

struct IoResult {
  std::size_t bytes = 0;
  bool wouldBlock = false;  // nothing could be done now
  bool eof = false;         // the peer has closed (receive only)
  bool truncated = false;   // the message was longer than the buffer (receive only)
  int error = 0;            // errno of a failure, 0 otherwise
  bool ok() const { return error == 0 && !wouldBlock && !eof; }
};

// One message, without waiting and without SIGPIPE.
IoResult SendPacket(int fd, std::span<const uint8_t> bytes);
// One message, without waiting. A message longer than the buffer is
// consumed whole and reported as truncated.
IoResult ReceivePacket(int fd, std::span<uint8_t> buffer);

// A batch of messages: count of them done whole, from the first. When
// fewer than asked were done, stop tells why for the message at count:
// wouldBlock, error, or (neither) only stop.bytes of it went out.
struct BatchResult {
  std::size_t count = 0;
  IoResult stop;
};

// Sends the messages in order, one message each, without waiting and
// without SIGPIPE, with as few system calls as the socket allows (sendmmsg).
// A short batch is continued from where it stopped until the socket is full
// or fails.
BatchResult SendPackets(int fd, std::span<const std::span<const uint8_t>> messages);
// Receives up to buffers.size() messages without waiting (recvmmsg);
// sizes[i] receives the length of the message put in buffers[i]
// (sizes.size() >= buffers.size()). A message longer than its buffer is
// consumed whole and cut (stop.truncated). When count is 0, stop tells why
// (wouldBlock, eof, error).
BatchResult ReceivePackets(int fd, std::span<const std::span<uint8_t>> buffers, std::span<std::size_t> sizes);

// Blocking forms for clients: wait without limit (timeoutMs -1) or up to the time-out.
IoResult SendPacketWait(int fd, std::span<const uint8_t> bytes, int timeoutMs);
IoResult ReceivePacketWait(int fd, std::span<uint8_t> buffer, int timeoutMs);

}  // namespace vx
