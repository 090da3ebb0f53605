// The plug-in side of the protocol: what a plug-in program does to connect
// to the analyzer, answer its control messages, receive data and send
// requests. Used by tools/plugin-sample and by the tests.
//
// Threads: Connect, the requests, ReadData and Close are called by the
// plug-in's own thread; the HP socket is served by a thread of the client.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "plugins/plugin_protocol.h"
#include "platform/seqpacket.h"
#include "platform/unique_fd.h"

namespace vx {

struct PluginClientOptions {
  std::string name;                    // the registry key name reported to the analyzer
  uint32_t filter = kPiFilterElements; // the filter word
  uint32_t identValue = kPluginIdentValue;
  std::string folder;                  // the private folder; empty: this user's default
  int timeoutMs = 10000;               // for the whole connection
  // Called for every message of the analyzer on the main and HP sockets with
  // the reply about to be sent; may change it, or return false to send none.
  std::function<bool(const S_PI_MESSAGE& in, S_PI_MESSAGE& reply)> replyHook;
  // Called before each of the HP, PH and DATA sockets (0, 1, 2) is connected;
  // false gives up the connection (a plug-in that is slow or gone).
  std::function<bool(int socket)> beforeSocket;
};

class PluginClient {
 public:
  enum class Result { Running, Refused, Failed };

  PluginClient() = default;
  ~PluginClient();
  PluginClient(const PluginClient&) = delete;
  PluginClient& operator=(const PluginClient&) = delete;

  // Connects over the main socket (retrying while it is busy), opens HP, PH
  // and DATA, and answers the set-up until PI_SUB_RUNNING.
  Result Connect(const PluginClientOptions& options);

  // A request on PH; true when the reply came, status receives its status.
  bool Request(uint8_t subCode, uint8_t parameter, uint8_t& status, int timeoutMs = 10000);
  bool RequestStartStop(uint8_t& status) { return Request(PI_REQ_STARTSTOP, 0, status); }
  // Asks to disconnect and waits for the analyzer's PI_SUB_CLOSE.
  bool RequestClose(int timeoutMs = 10000);
  // Sends raw bytes on PH (tests of hostile requests) and reads one reply.
  IoResult SendRawOnPh(std::span<const uint8_t> bytes);
  IoResult ReadPh(std::span<uint8_t> buffer, int timeoutMs);

  // One data message; Timeout as wouldBlock.
  IoResult ReadData(std::span<uint8_t> buffer, int timeoutMs);
  // Up to buffers.size() data messages at once (see ReceivePackets); waits
  // up to the time-out for the first. Timeout as stop.wouldBlock.
  BatchResult ReadDataBatch(std::span<const std::span<uint8_t>> buffers, std::span<std::size_t> sizes,
                            int timeoutMs);

  // What the analyzer told so far.
  uint8_t RunState() const { return runState_.load(); }
  uint32_t Serial() const { return serial_.load(); }
  bool ClosedByAnalyzer() const { return closed_.load(); }
  bool WaitClosedByAnalyzer(int timeoutMs);
  bool WaitRunState(uint8_t state, int timeoutMs);
  std::vector<S_PI_MESSAGE> ControlLog() const;  // every message received on main and HP, in order
  const std::string& Error() const { return error_; }

  // Closes every socket.
  void Close();

 private:
  bool ServeOne(int fd, bool& running);
  void ServeHp();
  void Log(const S_PI_MESSAGE& m);
  void Wake();

  PluginClientOptions options_;
  UniqueFd hp_, ph_, data_;
  std::thread hpThread_;
  std::atomic<uint8_t> runState_{0};
  std::atomic<uint32_t> serial_{0};
  std::atomic<bool> closed_{false};
  std::atomic<bool> running_{false};
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<S_PI_MESSAGE> log_;
  std::string error_;
};

}  // namespace vx
