// A host without windows: records every call, answers questions from a
// policy, and optionally echoes boxes to standard error. Used by the tests
// and by programs that run the engine without windows.
//
// Threads: any; internally locked. Ask blocks only while a test holds the
// answer back (HoldAnswers).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/host.h"

namespace vx {

struct HostCall {
  enum class Kind { Post, Message, Ask, ShowInfo, SetInfoText, HideInfo, Notify, RunFinished,
                    RunControl, PluginSlot, Sound };
  Kind kind;
  uint32_t message = 0;   // Post: message number
  uint32_t wParam = 0;    // Post: wParam; Notify: notice
  int64_t lParam = 0;     // Post: lParam; Notify: arg
  int64_t arg2 = 0;       // Notify: arg2; info token
  std::string text;       // boxes, info texts, sound paths
  std::string caption;
};

class RecordingHost : public IHost {
 public:
  // autoConsume: a post is taken out of the "queue" as soon as it is recorded
  // (the one-pending rule then never drops). Off, a test delivers by hand.
  explicit RecordingHost(bool autoConsume = true, bool echo = false)
      : autoConsume_(autoConsume), echo_(echo) {}

  void Post(uint32_t message, uint32_t wParam, int64_t lParam) override;
  void ShowMessage(MessageBoxRequest request) override;
  BoxAnswer Ask(MessageBoxRequest request, BoxButtons buttons) override;
  InfoToken ShowInfo(OwnerToken owner, std::string text) override;
  void SetInfoText(InfoToken token, std::string text) override;
  void HideInfo(InfoToken token) override;
  void Notify(WindowNotice notice, int32_t arg, int32_t arg2) override;
  void RunFinished() override;
  void RequestRunControl(RunControlRequest request) override;
  void PluginSlotChanged(int slot) override;
  void PlaySound(std::string wavPath) override;

  // Questions: the next answers (used in order), then the default.
  void QueueAnswer(BoxAnswer answer);
  void SetDefaultAnswer(BoxAnswer answer);
  // While held, Ask waits until ReleaseAnswers (a user who has not answered yet).
  void HoldAnswers(bool hold);

  // Delivers every recorded post (clears their pending marks).
  void DeliverPosts();

  std::vector<HostCall> Calls() const;
  std::vector<HostCall> CallsOf(HostCall::Kind kind) const;
  std::size_t CountPosts(uint32_t message) const;
  std::size_t CountNotices(WindowNotice notice) const;
  // The error-box texts of the posted WM_ERROR_BOX / WM_ERROR_BOX_PARAM messages.
  std::vector<std::string> ErrorTexts() const;
  void Clear();

  // Waits until fn(Calls()) holds or the time-out passes.
  bool WaitFor(const std::function<bool(const std::vector<HostCall>&)>& fn, int timeoutMs);

 private:
  void Record(HostCall call);

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<HostCall> calls_;
  std::deque<BoxAnswer> answers_;
  BoxAnswer defaultAnswer_ = BoxAnswer::Yes;
  bool hold_ = false;
  InfoToken nextToken_ = 1;
  bool autoConsume_;
  bool echo_;
};

}  // namespace vx
