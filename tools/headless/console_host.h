// The host of the program without windows: boxes and errors go to standard
// error, questions are answered from a fixed policy, refreshes are consumed.
// Threads: any (output is serialised).
#pragma once

#include <mutex>
#include <string>

#include "core/host.h"

namespace vx {

// One line of a box on the console: "caption: text", or the text alone
// when the box has no caption.
std::string ConsoleLine(const std::string& caption, const std::string& text);

class ConsoleHost final : public IHost {
 public:
  void Post(uint32_t message, uint32_t wParam, int64_t lParam) override;
  void ShowMessage(MessageBoxRequest request) override;
  BoxAnswer Ask(MessageBoxRequest request, BoxButtons buttons) override;
  InfoToken ShowInfo(OwnerToken owner, std::string text) override;
  void SetInfoText(InfoToken token, std::string text) override;
  void HideInfo(InfoToken) override {}
  void Notify(WindowNotice, int32_t, int32_t) override {}
  void RunFinished() override;
  void RequestRunControl(RunControlRequest request) override;
  void PluginSlotChanged(int) override {}
  void PlaySound(std::string) override {}

 private:
  std::mutex m_;
  ErrorBoxGate errorGate_;
};

}  // namespace vx
