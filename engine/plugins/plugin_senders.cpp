// The data senders of the data fetch thread. They queue each message for
// every plug-in that wants it and return: each plug-in's own feed thread
// writes its queue (plugin_feed.h), so capture never waits for a plug-in.
#include <algorithm>
#include <vector>

#include "core/string_ids.h"
#include "core/string_table.h"
#include "decode/ape_element.h"
#include "platform/byte_order.h"
#include "plugins/plugin_feed.h"
#include "plugins/plugin_pipes.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_senders.h"
#include "plugins/plugin_server.h"
#include "plugins/plugin_slot_close.h"
#include "plugins/plugin_texts.h"

namespace vx {

namespace {

// Element and info messages collected while a block is decoded: each one is
// a u16 size followed by its bytes. Owned by the thread that collects them.
thread_local std::vector<uint8_t> t_pending;
// Bounds what one block can collect (a block of 256 words holds far less).
constexpr std::size_t kMaxPendingBytes = 1 << 20;

bool Wants(int slot, PiDataKind kind) {
  const auto& rt = g_PluginRuntime[slot];
  return rt.Running.load(std::memory_order_acquire) == 1 && rt.Closing.load(std::memory_order_acquire) == 0 &&
         FilterDataKind(rt.Filter.load(std::memory_order_relaxed)) == kind;
}

bool AnyoneWants(PiDataKind kind) {
  const int count = g_wPluginRuntimeCount.load(std::memory_order_relaxed);
  for (int slot = 0; slot < count; ++slot) {
    if (Wants(slot, kind)) return true;
  }
  return false;
}

void Collect(std::span<const uint8_t> message) {
  if (t_pending.size() + 2 + message.size() > kMaxPendingBytes) return;
  uint8_t size[2];
  write_u16le(size, static_cast<uint16_t>(message.size()));
  t_pending.insert(t_pending.end(), size, size + 2);
  t_pending.insert(t_pending.end(), message.begin(), message.end());
}

// The first drop of a connection is shown once; a plug-in that has stayed
// behind for the data time-out is closed as one whose write timed out.
void Queue(int slot, PluginFeed& feed, std::span<const uint8_t> message) {
  switch (feed.Push(message)) {
    case PluginFeed::PushResult::FirstDrop: {
      std::string text = ResString(ids::kPluginDataDropped);
      if (const auto at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, BoundedText(g_PluginRuntime[slot].KeyName, sizeof g_PluginRuntime[slot].KeyName));
      }
      PlugInErrorBoxThread(std::move(text));
      break;
    }
    case PluginFeed::PushResult::FallenBehind:
      feed.Fail(pitext::kDataWriteTimeout);
      break;
    default:
      break;
  }
}

}  // namespace

void ReportPluginDataFailure(int slot, const std::string& text) {
  if (slot < 0 || slot >= static_cast<int>(kMaxPlugins)) return;
  CopyTableText(g_szPlugInErrors[slot], text);
  PlugInErrorBoxThread(text);
}

bool PIWriteData(int slot, std::span<const uint8_t> data, std::string* errorText) {
  if (slot < 0 || slot >= static_cast<int>(kMaxPlugins)) return false;
  const std::shared_ptr<SlotPipes> pipes = SlotPipesOf(slot);
  std::string text;
  bool ok = false;
  if (!pipes) text = pitext::kDataHandleInvalid;
  else ok = PIPipeWrite(pipes->IsShutDown() ? -1 : pipes->Data(), data, &text);
  if (ok) return true;
  if (pipes && pipes->IsShutDown()) text.clear();  // closed by another thread: nothing to report
  if (pipes) CloseSlot(slot, pipes, false);
  if (errorText) *errorText = std::move(text);
  return false;
}

void SendElementToPlugIns(const S_APE_ELEMENT& element) {
  if (element.Type != APE_TYPE_PAC || !AnyoneWants(PiDataKind::Elements)) return;
  PacMessageFields pac;
  pac.time = element.Time();
  pac.sid = element.Sid;
  pac.did = element.Did;
  pac.length = element.Length;
  pac.crcError = (element.wFlags & APE_FLAG_CRC_ERROR) != 0;
  pac.noData = (element.wFlags & APE_FLAG_NO_DATA) != 0;
  const std::size_t stored = element.Data ? std::min<std::size_t>(element.Stored, kPacDataBufferSize) : 0;
  uint8_t message[kPiMaxElementMessage];
  const std::size_t size = BuildPacMessage(pac, std::span<const uint8_t>(element.Data, stored), message);
  Collect(std::span<const uint8_t>(message, size));
}

bool PlugInsTakeElements() { return AnyoneWants(PiDataKind::Elements); }

void SendInfoToPlugIns(uint64_t time) {
  SendInfoToPlugIns(static_cast<uint32_t>(time), static_cast<uint32_t>(time >> 32));
}

void SendInfoToPlugIns(uint32_t timeLow, uint32_t timeHigh) {
  if (!AnyoneWants(PiDataKind::Elements)) return;
  uint8_t message[kPiInfoMessageSize];
  BuildInfoMessage(timeLow, timeHigh, message);
  Collect(message);
}

void FlushPlugInMessages() {
  if (t_pending.empty()) return;
  const int count = g_wPluginRuntimeCount.load();
  for (int slot = 0; slot < count; ++slot) {
    if (!Wants(slot, PiDataKind::Elements)) continue;
    const std::shared_ptr<PluginFeed> feed = SlotFeedOf(slot);
    if (!feed) continue;
    for (std::size_t pos = 0; pos + 2 <= t_pending.size() && !feed->Ended();) {
      const std::size_t size = read_u16le(&t_pending[pos]);
      Queue(slot, *feed, std::span<const uint8_t>(&t_pending[pos + 2], size));
      pos += 2 + size;
    }
  }
  t_pending.clear();
}

void SendRawBlockToPlugIns(const S_DRV_DATA_BLOCK& block) {
  FlushPlugInMessages();
  const std::size_t length = block.WholeWords() * kRawElementSize;
  if (length == 0) return;
  const int count = g_wPluginRuntimeCount.load();
  for (int slot = 0; slot < count; ++slot) {
    if (!Wants(slot, PiDataKind::Raw)) continue;
    if (const std::shared_ptr<PluginFeed> feed = SlotFeedOf(slot)) {
      Queue(slot, *feed, std::span<const uint8_t>(block.Payload.data(), length));
    }
  }
}

}  // namespace vx
