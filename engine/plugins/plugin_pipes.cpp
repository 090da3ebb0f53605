/*
 * Holds the socket set of each plug-in slot and carries control and data traffic over it. A
 * control call sends one fixed-size message and waits for the matching reply. Slot-based calls
 * first take a share of the slot's pointer, so a close on another thread can end the sockets but
 * not free their descriptors. Data goes out in batches with its own time-out and hands error texts
 * to the caller, while control failures open an error box here. Closing takes the set out of the
 * table under the mutex and shuts it down after the lock is released.
 */
#include "plugins/plugin_pipes.h"

#include <cerrno>
#include <mutex>
#include <thread>

#include <sys/socket.h>

#include "core/host.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_texts.h"
#include "core/string_table.h"
#include "platform/seqpacket.h"

namespace vx {

namespace {

// Guards the pointers in g_slotPipes, not the sockets behind them. Holders copy or swap a pointer
// and let go before any socket call.
std::mutex g_pipesMutex;
std::shared_ptr<SlotPipes> g_slotPipes[kMaxPlugins];

bool ValidSlot(int slot) { return slot >= 0 && slot < static_cast<int>(kMaxPlugins); }

// Waits in control steps; opens "Wait for plugin..." after the set number
// of steps. Returns Ready, Timeout or Error.
WaitResult ControlWait(int fd, bool forWrite) {
  const PipeTimings& t = PluginPipeTimings();
  InfoToken info = 0;
  bool infoShown = false;
  WaitResult result = WaitResult::Timeout;
  // The steps bound the wait: with controlSteps 10 and infoAfterSteps 3, the window opens after
  // the third timed-out step and up to seven more waits follow. The infoPauseMs sleep comes on top
  // and is not a step.
  for (int step = 1; step <= t.controlSteps; ++step) {
    result = forWrite ? WaitWritable(fd, t.controlStepMs) : WaitReadable(fd, t.controlStepMs);
    if (result != WaitResult::Timeout) break;
    if (step == t.infoAfterSteps && !infoShown) {
      info = Host().ShowInfo(kNoOwner, pitext::kWaitForPlugin);
      infoShown = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(t.infoPauseMs));
    }
  }
  if (infoShown) Host().HideInfo(info);
  return result;
}

// Replies that came too late for an earlier exchange are dropped before a
// new one starts, so they are never taken for its reply.
void DropStaleMessages(int fd) {
  uint8_t buf[kPiMessageSize];
  // The bound keeps a peer that goes on sending from holding the caller here; an empty socket ends
  // the loop sooner.
  for (int i = 0; i < 64; ++i) {
    const IoResult r = ReceivePacket(fd, buf);
    if (!r.ok()) return;
  }
}

// One request and its reply. status tells three outcomes apart: 1 the plug-in agreed, 0 it
// answered but refused, 2 no valid reply came. HandleConnection adds its own box only for 0,
// because the write and read steps show one for their own failures.
bool Exchange(int fd, S_PI_MESSAGE msg, S_PI_MESSAGE& reply, uint8_t* status) {
  uint8_t st = 2;
  if (status) *status = 2;
  if (fd < 0) return false;
  DropStaleMessages(fd);
  if (!PIWriteControl(fd, msg)) return false;
  const bool ok = PIReadResponse(fd, reply, msg.Class, st);
  if (status) *status = st;
  return ok;
}

// The caller's hold keeps the SlotPipes object alive while the returned number is in use. Without
// it a close could free the descriptor, and the number could come to mean another file.
int HpOf(int slot, std::shared_ptr<SlotPipes>& hold) {
  hold = SlotPipesOf(slot);
  return hold && !hold->IsShutDown() ? hold->Hp() : -1;
}

bool SlotNotify(int slot, S_PI_MESSAGE msg, uint8_t* status) {
  std::shared_ptr<SlotPipes> hold;
  const int fd = HpOf(slot, hold);
  if (status) *status = 2;
  if (fd < 0) return false;
  S_PI_MESSAGE reply;
  return Exchange(fd, msg, reply, status);
}

}  // namespace

PipeTimings& PluginPipeTimings() {
  static PipeTimings timings;
  return timings;
}

// Ends the traffic but leaves the descriptors open: threads blocked on the sockets wake, while the
// numbers stay reserved until the last shared pointer goes.
void SlotPipes::Shutdown() {
  // Set before the sockets go down, so a thread woken by the shutdown finds IsShutDown true and
  // does not report it as an error.
  down_.store(true);
  for (const UniqueFd* fd : {&hp_, &ph_, &data_}) {
    if (fd->valid()) ::shutdown(fd->get(), SHUT_RDWR);
  }
}

std::shared_ptr<SlotPipes> SlotPipesOf(int slot) {
  if (!ValidSlot(slot)) return nullptr;
  std::lock_guard lock(g_pipesMutex);
  return g_slotPipes[slot];
}

void AttachSlotPipes(int slot, std::shared_ptr<SlotPipes> pipes) {
  if (!ValidSlot(slot)) return;
  std::shared_ptr<SlotPipes> old;
  {
    std::lock_guard lock(g_pipesMutex);
    old = std::exchange(g_slotPipes[slot], std::move(pipes));
  }
  if (old) old->Shutdown();
}

// With expected set, the table entry goes only if it is still that set, so a late close by an old
// connection cannot take away a newer one on the same slot. With null, whatever is attached goes.
// A given expected is shut down in either case, even for a slot out of range.
bool PIClosePipes(int slot, SlotPipes* expected) {
  std::shared_ptr<SlotPipes> old;
  if (ValidSlot(slot)) {
    std::lock_guard lock(g_pipesMutex);
    if (!expected || g_slotPipes[slot].get() == expected) old = std::move(g_slotPipes[slot]);
  }
  if (old) old->Shutdown();
  if (expected) expected->Shutdown();
  return true;
}

void ShowPluginError(std::string text) {
  MessageBoxRequest box;
  box.text = std::move(text);
  box.caption = "Error";
  box.icon = BoxIcon::Error;
  box.owner = kNoOwner;
  Host().ShowMessage(std::move(box));
}

bool PIWriteControl(int fd, const S_PI_MESSAGE& msg) {
  if (fd < 0) return false;
  const auto bytes = EncodePiMessage(msg);
  // The send is tried first and the wait comes only when it would block. After a Ready wait the
  // send is tried again, and a further wait has its full number of steps.
  for (;;) {
    const IoResult r = SendPacket(fd, bytes);
    if (r.error) {
      ShowPluginError(FormatWithNumber(pitext::kControlPipeError, r.error));
      return false;
    }
    if (!r.wouldBlock) {
      if (r.bytes != kPiMessageSize) {
        ShowPluginError(pitext::kWrite2);
        return false;
      }
      return true;
    }
    const WaitResult w = ControlWait(fd, true);
    if (w == WaitResult::Timeout) {
      ShowPluginError(pitext::kWriteTimeout);
      return false;
    }
    if (w == WaitResult::Error) {
      ShowPluginError(pitext::kWrite3);
      return false;
    }
  }
}

bool PIReadResponse(int fd, S_PI_MESSAGE& reply, uint8_t requestClass, uint8_t& status) {
  status = 2;
  if (fd < 0) return false;
  // One byte more than a message, so a packet that is too long shows a wrong size and fails
  // DecodePiMessage instead of passing as a whole message.
  uint8_t buf[kPiMessageSize + 1];
  for (;;) {
    const IoResult r = ReceivePacket(fd, buf);
    if (r.error || r.eof) {
      // A peer that went away reads as a broken pipe.
      ShowPluginError(FormatWithNumber(pitext::kRead, r.eof ? EPIPE : r.error));
      return false;
    }
    if (!r.wouldBlock) {
      if (r.truncated || !DecodePiMessage(std::span<const uint8_t>(buf, r.bytes), reply) ||
          reply.Class != PI_CMSG_REPLY_HP) {
        ShowPluginError(pitext::kResponseType);
        return false;
      }
      // A reply carries the request's Class in SubCode, as MakeReply builds it. Two requests of
      // one class look alike here, so the match relies on Exchange dropping old replies first.
      if (reply.SubCode != requestClass) {
        ShowPluginError(pitext::kResponseId);
        return false;
      }
      // Any value other than 1 counts as a refusal; a 7, for example, becomes 0.
      status = reply.Status == 1 ? 1 : 0;
      return status == 1;
    }
    const WaitResult w = ControlWait(fd, false);
    if (w == WaitResult::Timeout) {
      ShowPluginError(pitext::kReadTimeout);
      return false;
    }
    if (w == WaitResult::Error) {
      ShowPluginError(FormatWithNumber(pitext::kRead, EBADF));
      return false;
    }
  }
}

bool PIPipeWrite(int fd, std::span<const uint8_t> data, std::string* errorText) {
  const std::span<const uint8_t> one[1] = {data};
  return PIPipeWriteBatch(fd, one, errorText);
}

// Messages leave in order. On failure those already sent stay sent, and errorText, if given, gets
// the reason. An empty batch succeeds when fd is valid.
bool PIPipeWriteBatch(int fd, std::span<const std::span<const uint8_t>> messages, std::string* errorText) {
  auto fail = [&](std::string text) {
    if (errorText) *errorText = std::move(text);
    return false;
  };
  if (fd < 0) return fail(pitext::kDataHandleInvalid);
  const PipeTimings& t = PluginPipeTimings();
  int step = 0;
  while (!messages.empty()) {
    const BatchResult r = SendPackets(fd, messages);
    messages = messages.subspan(r.count);
    if (messages.empty()) return true;
    if (r.count > 0) step = 0;  // the plug-in reads: its time-out starts again
    if (r.stop.error) return fail(FormatWithNumber(pitext::kDataPipeError, r.stop.error));
    if (!r.stop.wouldBlock) return fail(pitext::kDataWrite2);
    // step counts the waits that timed out since the last progress. With dataSteps 3, three such
    // waits are followed by one more send; if that sends nothing and would block, the write fails.
    if (step >= t.dataSteps) return fail(pitext::kDataWriteTimeout);
    const WaitResult w = WaitWritable(fd, t.dataStepMs);
    if (w == WaitResult::Error) return fail(pitext::kDataWrite3);
    if (w == WaitResult::Timeout) ++step;
  }
  return true;
}

// Blocks without a time limit until a packet comes or the sockets end. A packet that is too long
// still returns true, with truncated set, and ServeMessages answers it with a refusal.
bool PIReadHostPipe(int slot, const std::shared_ptr<SlotPipes>& pipes, std::span<uint8_t, kPiMessageSize> buffer,
                    std::size_t& byteCount, bool& truncated) {
  byteCount = 0;
  truncated = false;
  if (!pipes || pipes->IsShutDown()) return false;
  for (;;) {
    const IoResult r = ReceivePacket(pipes->Ph(), buffer);
    if (r.ok()) {
      byteCount = r.bytes;
      truncated = r.truncated;
      return true;
    }
    if (r.wouldBlock) {
      if (WaitReadable(pipes->Ph(), -1) != WaitResult::Error) continue;
    }
    // The slot is being closed by us: no message.
    if (pipes->IsShutDown()) return false;
    // A peer that closed counts as EPIPE; a failed wait brings no error number of its own, so
    // EBADF is shown for it.
    ShowPluginError(FormatWithNumber(pitext::kPhRead, r.eof ? EPIPE : (r.error ? r.error : EBADF)));
    (void)slot;
    return false;
  }
}

bool PINotifyValue(int slot, uint8_t parameter, uint32_t value, uint8_t* status) {
  S_PI_MESSAGE m = MakePiMessage(PI_CMSG_NOTIFY_HP, PI_SUB_VALUE, parameter);
  SetPayloadU32(m, value);
  return SlotNotify(slot, m, status);
}

bool PINotifyState(int slot, uint8_t state, uint8_t* status) {
  S_PI_MESSAGE m = MakePiMessage(PI_CMSG_NOTIFY_HP, PI_SUB_STATE);
  SetPayloadU8(m, state);
  return SlotNotify(slot, m, status);
}

// Takes a descriptor instead of a slot, because the connection names go out over the main socket
// before the slot has pipes of its own.
bool PINotifyString(const std::string& name, int fd, uint8_t subCode, uint8_t* status) {
  S_PI_MESSAGE m = MakePiMessage(PI_CMSG_NOTIFY_HP, subCode);
  SetPayloadString(m, name);
  S_PI_MESSAGE reply;
  return Exchange(fd, m, reply, status);
}

bool PINotifyOpen(int slot, uint8_t parameter, uint8_t* status) {
  return SlotNotify(slot, MakePiMessage(PI_CMSG_NOTIFY_HP, PI_SUB_OPEN, parameter), status);
}

bool PINotifyClose(int slot, uint8_t parameter, uint8_t* status) {
  return SlotNotify(slot, MakePiMessage(PI_CMSG_NOTIFY_HP, PI_SUB_CLOSE, parameter), status);
}

bool PINotifyCode11(int slot, uint8_t* status) {
  S_PI_MESSAGE m = MakePiMessage(PI_CMSG_NOTIFY_HP, PI_SUB_FLAG);
  SetPayloadU16(m, 1);
  // SetPayloadU16 leaves Length alone, so it has to be set here.
  m.Length = 4;
  return SlotNotify(slot, m, status);
}

bool PINotifyRefused(int fd, uint8_t* status) {
  S_PI_MESSAGE reply;
  return Exchange(fd, MakePiMessage(PI_CMSG_NOTIFY_HP, PI_SUB_REFUSED), reply, status);
}

bool PINotifyRunning(int slot, uint8_t* status) {
  return SlotNotify(slot, MakePiMessage(PI_CMSG_NOTIFY_HP, PI_SUB_RUNNING), status);
}

// result is written only on success.
bool PIQueryFilter(int slot, uint8_t parameter, uint32_t& result, uint8_t* status) {
  std::shared_ptr<SlotPipes> hold;
  const int fd = HpOf(slot, hold);
  if (status) *status = 2;
  if (fd < 0) return false;
  S_PI_MESSAGE reply;
  if (!Exchange(fd, MakePiMessage(PI_CMSG_QUERY_HP, PI_SUB_FILTER, parameter), reply, status)) return false;
  result = PayloadU32(reply);
  return true;
}

bool PIQueryName(int fd, std::string& name, uint8_t* status) {
  S_PI_MESSAGE reply;
  if (!Exchange(fd, MakePiMessage(PI_CMSG_QUERY_HP, PI_SUB_NAME), reply, status)) return false;
  name = PayloadString(reply);
  return true;
}

}  // namespace vx
