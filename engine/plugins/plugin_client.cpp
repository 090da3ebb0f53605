/*
 * Plays the plug-in's end of the analyzer's socket protocol. Connect takes three socket names over
 * the main socket, opens them in the order HP, PH, data, and answers on HP until the running
 * notification arrives. From then on a separate thread answers HP, while callers send requests on
 * PH and read data themselves. That thread stores what it hears in atomics and calls Wake, which
 * releases the Wait functions.
 */
#include "plugins/plugin_client.h"

#include <cerrno>
#include <chrono>
#include <system_error>

#include <sys/socket.h>

#include "platform/private_folder.h"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because ServeOne passes -1 for a read without a deadline, and an expired one must
// not look like that. Part milliseconds are cut: 0.9 ms left gives 0.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool ReadMessage(int fd, S_PI_MESSAGE& msg, int timeoutMs) {
  // One byte more than a message: a 65-byte packet arrives whole and fails the decoder's
  // exact-size check, and longer ones are caught by truncated.
  uint8_t buf[kPiMessageSize + 1];
  const IoResult r = ReceivePacketWait(fd, buf, timeoutMs);
  return r.ok() && !r.truncated && DecodePiMessage(std::span<const uint8_t>(buf, r.bytes), msg);
}

bool WriteMessage(int fd, const S_PI_MESSAGE& msg) {
  const auto bytes = EncodePiMessage(msg);
  return SendPacketWait(fd, bytes, 5000).bytes == kPiMessageSize;
}

}  // namespace

PluginClient::~PluginClient() { Close(); }

void PluginClient::Log(const S_PI_MESSAGE& m) {
  std::lock_guard lock(m_);
  log_.push_back(m);
}

// The states are stored without the lock: taking it before the notification
// keeps a waiter from missing a change made between its check and its wait.
void PluginClient::Wake() {
  { std::lock_guard lock(m_); }
  cv_.notify_all();
}

std::vector<S_PI_MESSAGE> PluginClient::ControlLog() const {
  std::lock_guard lock(m_);
  return log_;
}

// Answers one message of the analyzer on fd (main or HP).
bool PluginClient::ServeOne(int fd, bool& running) {
  S_PI_MESSAGE in;
  // No deadline here: Connect bounds the wait with WaitReadable before it calls, and on the HP
  // thread the shutdown in Close ends the read.
  if (!ReadMessage(fd, in, -1)) return false;
  Log(in);
  S_PI_MESSAGE reply = MakeReply(in, PI_CMSG_REPLY_HP, 1);
  bool closedNow = false;
  if (in.Class == PI_CMSG_QUERY_HP && in.SubCode == PI_SUB_FILTER) {
    SetPayloadU32(reply, in.Parameter == 1 ? options_.identValue : options_.filter);
  } else if (in.Class == PI_CMSG_QUERY_HP && in.SubCode == PI_SUB_NAME) {
    SetPayloadString(reply, options_.name);
  } else if (in.Class == PI_CMSG_NOTIFY_HP) {
    switch (in.SubCode) {
      case PI_SUB_STATE: runState_.store(in.Payload[0]); break;
      case PI_SUB_VALUE: if (in.Parameter == 0) serial_.store(PayloadU32(in)); break;
      case PI_SUB_RUNNING: running = true; break;
      case PI_SUB_CLOSE: closedNow = in.Parameter == 0; break;
      default: break;
    }
  } else {
    reply.Status = 0;
  }
  // The hook can hold the reply back by returning false; state already stored from the message
  // stays. It runs on Connect's caller during set-up and on the HP thread afterwards, where it
  // must not call Close, which joins that thread.
  const bool send = !options_.replyHook || options_.replyHook(in, reply);
  if (send) WriteMessage(fd, reply);
  // Told only after the reply is out: a plug-in that closes its sockets as
  // soon as it hears of the close must not cut the reply off.
  if (closedNow) closed_.store(true);
  Wake();
  return true;
}

PluginClient::Result PluginClient::Connect(const PluginClientOptions& options) {
  options_ = options;
  // One deadline covers the folder wait, the main socket and both set-up stages: with 3000 ms, a
  // folder that appears after 2000 leaves 1000 for the rest.
  const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
  const std::string folder = options.folder.empty() ? PrivateSocketFolder() : options.folder;
  // The analyzer makes the folder when it starts: wait for it a while.
  FolderVerdict verdict;
  while ((verdict = CheckPrivateFolder(folder)) == FolderVerdict::Missing && RemainingMs(deadline) > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (verdict != FolderVerdict::Ok) {
    error_ = "the socket folder " + folder + " is " + FolderVerdictText(verdict);
    return Result::Failed;
  }
  // The main socket: retried while it is busy (or not there yet).
  UniqueFd main;
  for (;;) {
    int err = 0;
    main = ConnectSeqPacket(folder + "/" + kPiMainPipeName, &err);
    if (main) break;
    // These three errors mean a full backlog, a socket file without a listener, or no file yet,
    // and can pass while the analyzer starts; other errors end the attempt at once.
    if ((err != EAGAIN && err != ECONNREFUSED && err != ENOENT) || RemainingMs(deadline) == 0) {
      error_ = "cannot connect to the main socket (" + std::to_string(err) + ")";
      return Result::Failed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The set-up on the main socket: name query, then the three names.
  std::string names[3];
  for (int got = 0; got < 3;) {
    S_PI_MESSAGE in;
    if (!ReadMessage(main.get(), in, RemainingMs(deadline))) {
      error_ = "the analyzer ended the set-up";
      return Result::Failed;
    }
    Log(in);
    S_PI_MESSAGE reply = MakeReply(in, PI_CMSG_REPLY_HP, 1);
    if (in.Class == PI_CMSG_QUERY_HP && in.SubCode == PI_SUB_NAME) SetPayloadString(reply, options_.name);
    const bool send = !options_.replyHook || options_.replyHook(in, reply);
    if (send) WriteMessage(main.get(), reply);
    if (in.Class != PI_CMSG_NOTIFY_HP) continue;
    if (in.SubCode == PI_SUB_REFUSED) {
      error_ = "refused: this plug-in may not connect on its own";
      return Result::Refused;
    }
    if (in.SubCode >= PI_SUB_CPIPE_HP && in.SubCode <= PI_SUB_DPIPE) {
      const std::string name = PayloadString(in);
      if (!IsPiPipeName(name)) {
        error_ = "bad socket name";
        return Result::Failed;
      }
      // Sub-codes 2, 3 and 4 land in names[0], [1] and [2], the order in which fds lists the
      // sockets below.
      names[in.SubCode - PI_SUB_CPIPE_HP] = name;
      ++got;
    }
  }
  main.reset();
  UniqueFd* fds[3] = {&hp_, &ph_, &data_};
  for (int i = 0; i < 3; ++i) {
    if (options_.beforeSocket && !options_.beforeSocket(i)) {
      error_ = "gave up before " + names[i];
      return Result::Failed;
    }
    int err = 0;
    *fds[i] = ConnectSeqPacket(folder + "/" + names[i], &err);
    if (!*fds[i]) {
      error_ = "cannot connect to " + names[i] + " (" + std::to_string(err) + ")";
      return Result::Failed;
    }
  }
  // The set-up on HP until PI_SUB_RUNNING; then the HP thread serves.
  bool running = false;
  while (!running) {
    if (WaitReadable(hp_.get(), RemainingMs(deadline)) != WaitResult::Ready || !ServeOne(hp_.get(), running)) {
      error_ = "the analyzer ended the set-up on HP";
      return Result::Failed;
    }
  }
  // Set before the thread exists: ServeHp tests it first and would end at once if it still read
  // false.
  running_.store(true);
  try {
    hpThread_ = std::thread([this] { ServeHp(); });
  } catch (const std::system_error&) {
    running_.store(false);
    error_ = "Not enough memory for the thread that serves HP";
    return Result::Failed;
  }
  return Result::Running;
}

void PluginClient::ServeHp() {
  bool running = true;
  while (running_.load() && ServeOne(hp_.get(), running)) {
  }
  Wake();
}

// True means a reply of the PH class came in time, not that the analyzer agreed; that is in
// status, which is left untouched on false.
bool PluginClient::Request(uint8_t subCode, uint8_t parameter, uint8_t& status, int timeoutMs) {
  if (!ph_) return false;
  if (!WriteMessage(ph_.get(), MakePiMessage(PI_CMSG_REQUEST_PH, subCode, parameter))) return false;
  S_PI_MESSAGE reply;
  if (!ReadMessage(ph_.get(), reply, timeoutMs) || reply.Class != PI_CMSG_REPLY_PH) return false;
  status = reply.Status;
  return true;
}

// The reply on PH is only the first half: the close counts once its notification has been served
// on HP. Each wait gets the full timeoutMs, so 1000 can take about 2000.
bool PluginClient::RequestClose(int timeoutMs) {
  uint8_t status = 0;
  if (!Request(PI_REQ_CLOSE, 0, status, timeoutMs)) return false;
  return WaitClosedByAnalyzer(timeoutMs);
}

bool PluginClient::WaitClosedByAnalyzer(int timeoutMs) {
  std::unique_lock lock(m_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return closed_.load(); });
}

bool PluginClient::WaitRunState(uint8_t state, int timeoutMs) {
  std::unique_lock lock(m_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return runState_.load() == state; });
}

IoResult PluginClient::SendRawOnPh(std::span<const uint8_t> bytes) { return SendPacketWait(ph_.get(), bytes, 5000); }

IoResult PluginClient::ReadPh(std::span<uint8_t> buffer, int timeoutMs) {
  return ReceivePacketWait(ph_.get(), buffer, timeoutMs);
}

IoResult PluginClient::ReadData(std::span<uint8_t> buffer, int timeoutMs) {
  return ReceivePacketWait(data_.get(), buffer, timeoutMs);
}

BatchResult PluginClient::ReadDataBatch(std::span<const std::span<uint8_t>> buffers, std::span<std::size_t> sizes,
                                        int timeoutMs) {
  for (;;) {
    // Reads before waiting, so messages already queued need no wait call. A time-out returns this
    // empty result with wouldBlock set.
    BatchResult r = ReceivePackets(data_.get(), buffers, sizes);
    if (r.count > 0 || !r.stop.wouldBlock) return r;
    const WaitResult w = WaitReadable(data_.get(), timeoutMs);
    if (w == WaitResult::Timeout) return r;
    if (w == WaitResult::Error) return BatchResult{0, IoResult{0, false, false, false, EBADF}};
  }
}

// Shutdown wakes an HP read that is blocking, the join waits for it, and only then are the
// descriptors closed, since a closed number could be reused while the thread still reads from it.
void PluginClient::Close() {
  running_.store(false);
  for (UniqueFd* fd : {&hp_, &ph_, &data_}) {
    if (*fd) ::shutdown(fd->get(), SHUT_RDWR);
  }
  if (hpThread_.joinable()) hpThread_.join();
  hp_.reset();
  ph_.reset();
  data_.reset();
}

}  // namespace vx
