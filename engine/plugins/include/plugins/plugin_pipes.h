// The low-level plug-in socket functions: control messages with their waits
// and time-outs, data messages, the slot's sockets.
//
// Threads: each function runs on its caller's thread. The HP functions of
// one slot are called only from one thread at a time: the connection thread
// during set-up, afterwards the slot's control strand. Errors of the control
// functions are shown through the host (caption "Error", error icon, no
// owner); data errors are handed back as text.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "plugins/plugin_protocol.h"
#include "platform/unique_fd.h"

namespace vx {

// Waits of the control and data functions. Tests may shorten them before
// any server thread runs.
struct PipeTimings {
  int controlStepMs = 100;   // control write / reply wait step
  int controlSteps = 50;     // steps until the time-out
  int infoAfterSteps = 10;   // "Wait for plugin..." after this many steps
  int infoPauseMs = 500;     // one pause when the window opens
  int dataStepMs = 10;       // data write step
  int dataSteps = 50;
};
PipeTimings& PluginPipeTimings();

// The three sockets of one connection. Shared by every thread that uses
// them; Shutdown wakes all of them and makes further I/O fail; the
// descriptors are closed once, when the last user lets go.
class SlotPipes {
 public:
  SlotPipes(UniqueFd hp, UniqueFd ph, UniqueFd data)
      : hp_(std::move(hp)), ph_(std::move(ph)), data_(std::move(data)) {}
  int Hp() const { return hp_.get(); }
  int Ph() const { return ph_.get(); }
  int Data() const { return data_.get(); }
  void Shutdown();
  bool IsShutDown() const { return down_.load(); }

 private:
  UniqueFd hp_, ph_, data_;
  std::atomic<bool> down_{false};
};

// The sockets of a slot (null when the slot has none).
std::shared_ptr<SlotPipes> SlotPipesOf(int slot);
void AttachSlotPipes(int slot, std::shared_ptr<SlotPipes> pipes);

// Writes one 64-byte message; true when all 64 bytes went out.
bool PIWriteControl(int fd, const S_PI_MESSAGE& msg);
// Reads the reply to a message of class requestClass. status: 2 at the
// start, then 1 (accepted) or 0 (refused or failed). Only exactly one whole
// 64-byte message counts as a reply.
bool PIReadResponse(int fd, S_PI_MESSAGE& reply, uint8_t requestClass, uint8_t& status);
// Writes one data message; on failure the text goes into *errorText.
bool PIPipeWrite(int fd, std::span<const uint8_t> data, std::string* errorText);
// Writes data messages in order, as many per system call as the socket
// takes. The time-out counts while no message goes out; on failure the text
// goes into *errorText, and the messages before the failing one were written.
bool PIPipeWriteBatch(int fd, std::span<const std::span<const uint8_t>> messages, std::string* errorText);
// PIPipeWrite on the slot's data socket; any failure closes the slot. The
// text stays empty when the slot was being closed by another thread.
bool PIWriteData(int slot, std::span<const uint8_t> data, std::string* errorText);
// Reads the next request from the slot's PH socket, waiting without limit.
// byteCount receives the message size (0 when none). False when the read
// failed; a read ended by the slot's closing shows no message.
bool PIReadHostPipe(int slot, const std::shared_ptr<SlotPipes>& pipes, std::span<uint8_t, kPiMessageSize> buffer,
                    std::size_t& byteCount, bool& truncated);
// Closes the slot's sockets (shutdown, and the one close when the last user
// lets go). With expected set, the slot's sockets are taken only when they
// are those (a new connection may own the slot already); expected is shut
// down in any case.
bool PIClosePipes(int slot, SlotPipes* expected = nullptr);

// Message functions: true only for an accepted reply. status (optional)
// tells an answer with status 0 from other failures.
bool PINotifyValue(int slot, uint8_t parameter, uint32_t value, uint8_t* status = nullptr);
bool PINotifyState(int slot, uint8_t state, uint8_t* status = nullptr);
bool PINotifyString(const std::string& name, int fd, uint8_t subCode, uint8_t* status = nullptr);
bool PINotifyOpen(int slot, uint8_t parameter, uint8_t* status = nullptr);
bool PINotifyClose(int slot, uint8_t parameter, uint8_t* status = nullptr);
bool PINotifyCode11(int slot, uint8_t* status = nullptr);
bool PINotifyRefused(int fd, uint8_t* status = nullptr);
bool PINotifyRunning(int slot, uint8_t* status = nullptr);
bool PIQueryFilter(int slot, uint8_t parameter, uint32_t& result, uint8_t* status = nullptr);
bool PIQueryName(int fd, std::string& name, uint8_t* status = nullptr);

// Shows a plug-in error box (caption "Error", error icon, no owner). Texts
// with a number are made with FormatWithNumber of string_table.h.
void ShowPluginError(std::string text);

}  // namespace vx
