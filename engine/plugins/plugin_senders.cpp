// The data senders of the data fetch thread.
#include <algorithm>
#include <vector>

#include "decode/ape_element.h"
#include "decode/decoder_outputs.h"
#include "acquisition/fetch_run.h"
#include "plugins/plugin_pipes.h"
#include "plugins/plugin_runtime.h"
#include "plugins/plugin_server.h"
#include "plugins/plugin_slot_close.h"
#include "plugins/plugin_texts.h"
#include "platform/byte_order.h"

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

void ReportDataFailure(int slot, const std::string& text) {
  CopyTableText(g_szPlugInErrors[slot], text);
  PlugInErrorBoxThread(text);
}

}  // namespace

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
    const std::shared_ptr<SlotPipes> pipes = SlotPipesOf(slot);
    std::string text;
    bool failed = !pipes;
    if (failed) text = pitext::kDataHandleInvalid;
    for (std::size_t pos = 0; !failed && pos + 2 <= t_pending.size();) {
      if (!Wants(slot, PiDataKind::Elements) || pipes->IsShutDown()) break;  // closed by another thread
      const std::size_t size = read_u16le(&t_pending[pos]);
      failed = !PIPipeWrite(pipes->Data(), std::span<const uint8_t>(&t_pending[pos + 2], size), &text);
      pos += 2 + size;
    }
    if (!failed || (pipes && pipes->IsShutDown())) continue;
    if (pipes) CloseSlot(slot, pipes, false);
    ReportDataFailure(slot, text);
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
    std::string text;
    if (!PIWriteData(slot, std::span<const uint8_t>(block.Payload.data(), length), &text) && !text.empty()) {
      ReportDataFailure(slot, text);
    }
  }
}

}  // namespace vx
