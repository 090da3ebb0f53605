/*
 * Routes engine calls to the installed host, or to one that does nothing while none is set.
 * Main-window messages pass a gate: PostToMainDlg marks the message number and drops repeats until
 * PostConsumed clears the mark, so a host must report each message it takes out.
 */
#include "core/host.h"

#include <array>

#include "core/string_table.h"

namespace vx {

namespace {

class NullHost final : public IHost {
 public:
  void Post(uint32_t, uint32_t, int64_t) override {}
  void ShowMessage(MessageBoxRequest) override {}
  BoxAnswer Ask(MessageBoxRequest, BoxButtons) override { return BoxAnswer::No; }
  InfoToken ShowInfo(OwnerToken, std::string) override { return 0; }
  void SetInfoText(InfoToken, std::string) override {}
  void HideInfo(InfoToken) override {}
  void Notify(WindowNotice, int32_t, int32_t) override {}
  void RunFinished() override {}
  void RequestRunControl(RunControlRequest) override {}
  void PluginSlotChanged(int) override {}
  void PlaySound(std::string) override {}
};

NullHost g_nullHost;
std::atomic<IHost*> g_host{nullptr};

// Pending marks of the main window's messages, one per message number.
constexpr std::array<uint32_t, 7> kMessages = {
    WM_SRAM_LOAD_UPDATE, WM_INDICATORS_UPDATE, WM_NETMAP_UPDATE, WM_GLOBAL_STAT_UPDATE,
    WM_NODE_STAT_UPDATE, WM_ERROR_BOX,         WM_ERROR_BOX_PARAM};
std::array<std::atomic<bool>, kMessages.size()> g_pending{};

int SlotOf(uint32_t message) {
  for (std::size_t i = 0; i < kMessages.size(); ++i)
    if (kMessages[i] == message) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Clears the marks as well: one left by the previous host would keep blocking its message number.
void SetHost(IHost* host) {
  g_host.store(host);
  ResetPostGate();
}

IHost& Host() {
  IHost* h = g_host.load();
  return h ? *h : g_nullHost;
}

uint32_t PostToMainDlg(uint32_t message, uint32_t wParam, int64_t lParam) {
  IHost* h = g_host.load();
  // Returns before a mark is set, since without a host nothing would consume the message.
  if (!h) return 0;
  const int slot = SlotOf(message);
  // exchange tests and marks in one step, so only one of two racing threads posts; the other's
  // wParam and lParam are lost.
  if (slot >= 0 && g_pending[static_cast<std::size_t>(slot)].exchange(true)) return 0;
  h->Post(message, wParam, lParam);
  return 0;
}

void PostConsumed(uint32_t message) {
  const int slot = SlotOf(message);
  if (slot >= 0) g_pending[static_cast<std::size_t>(slot)].store(false);
}

void ResetPostGate() {
  for (auto& p : g_pending) p.store(false);
}

std::string ErrorBoxText(uint32_t message, uint32_t stringId, int64_t param) {
  std::string text = ResString(stringId);
  if (message == WM_ERROR_BOX_PARAM) text = FormatWithNumber(text, param);
  if (text.size() > 1023) text.resize(1023);
  return text;
}

}  // namespace vx
