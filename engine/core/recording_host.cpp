/*
 * Stands in for a user interface: it stores the calls made to it as HostCall entries in calls_ and
 * answers questions from a queue. The calls go through Record(), which appends under m_ and wakes
 * waiters. Another thread can then look at copies, counts or error texts, or block in WaitFor()
 * until the list meets a condition. Answers should be queued, or HoldAnswers(true) set, before the
 * code that calls Ask() runs, or it gets the default answer at once.
 */
#include "core/recording_host.h"

#include <chrono>
#include <cstdio>

namespace vx {

void RecordingHost::Record(HostCall call) {
  {
    std::lock_guard lock(m_);
    calls_.push_back(std::move(call));
  }
  // Wakes both WaitFor(), which looks at calls_, and a held Ask(), which checks hold_ again and
  // goes on sleeping.
  cv_.notify_all();
}

void RecordingHost::Post(uint32_t message, uint32_t wParam, int64_t lParam) {
  if (echo_ && (message == WM_ERROR_BOX || message == WM_ERROR_BOX_PARAM))
    std::fprintf(stderr, "Error: %s\n", ErrorBoxText(message, wParam, lParam).c_str());
  Record({HostCall::Kind::Post, message, wParam, lParam, 0, {}, {}});
  // Comes after Record(), so the post is already in the list when it is reported as consumed.
  if (autoConsume_) PostConsumed(message);
}

void RecordingHost::ShowMessage(MessageBoxRequest request) {
  if (echo_) std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
  Record({HostCall::Kind::Message, 0, static_cast<uint32_t>(request.icon), 0, 0,
          std::move(request.text), std::move(request.caption)});
}

BoxAnswer RecordingHost::Ask(MessageBoxRequest request, BoxButtons buttons) {
  if (echo_) std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
  // Recorded before the wait, so a thread in WaitFor() can see the question while the answer is
  // still held back.
  Record({HostCall::Kind::Ask, 0, static_cast<uint32_t>(buttons), 0, 0, request.text, request.caption});
  std::unique_lock lock(m_);
  cv_.wait(lock, [this] { return !hold_; });
  // Queued answers are used up in the order they were queued; after that defaultAnswer_ applies.
  if (!answers_.empty()) {
    BoxAnswer a = answers_.front();
    answers_.pop_front();
    return a;
  }
  return defaultAnswer_;
}

InfoToken RecordingHost::ShowInfo(OwnerToken owner, std::string text) {
  InfoToken token;
  {
    // The lock ends with this block because Record() takes m_ itself.
    std::lock_guard lock(m_);
    token = nextToken_++;
  }
  Record({HostCall::Kind::ShowInfo, 0, 0, static_cast<int64_t>(owner), token, std::move(text), {}});
  return token;
}

void RecordingHost::SetInfoText(InfoToken token, std::string text) {
  Record({HostCall::Kind::SetInfoText, 0, 0, 0, token, std::move(text), {}});
}

void RecordingHost::HideInfo(InfoToken token) {
  Record({HostCall::Kind::HideInfo, 0, 0, 0, token, {}, {}});
}

void RecordingHost::Notify(WindowNotice notice, int32_t arg, int32_t arg2) {
  Record({HostCall::Kind::Notify, 0, static_cast<uint32_t>(notice), arg, arg2, {}, {}});
}

void RecordingHost::RunFinished() { Record({HostCall::Kind::RunFinished, 0, 0, 0, 0, {}, {}}); }

void RecordingHost::RequestRunControl(RunControlRequest request) {
  Record({HostCall::Kind::RunControl, 0, 0, request.slot, 0, {}, {}});
}

void RecordingHost::PluginSlotChanged(int slot) {
  Record({HostCall::Kind::PluginSlot, 0, 0, slot, 0, {}, {}});
}

void RecordingHost::PlaySound(std::string wavPath) {
  Record({HostCall::Kind::Sound, 0, 0, 0, 0, std::move(wavPath), {}});
}

void RecordingHost::QueueAnswer(BoxAnswer answer) {
  std::lock_guard lock(m_);
  answers_.push_back(answer);
}

void RecordingHost::SetDefaultAnswer(BoxAnswer answer) {
  std::lock_guard lock(m_);
  defaultAnswer_ = answer;
}

void RecordingHost::HoldAnswers(bool hold) {
  {
    std::lock_guard lock(m_);
    hold_ = hold;
  }
  cv_.notify_all();
}

// Reports the recorded posts as consumed, in the order they came. They stay in calls_, so a second
// call reports them again unless Clear() ran in between.
void RecordingHost::DeliverPosts() {
  std::vector<uint32_t> messages;
  {
    std::lock_guard lock(m_);
    for (const auto& c : calls_)
      if (c.kind == HostCall::Kind::Post) messages.push_back(c.message);
  }
  // Works on the copied message numbers with m_ released, so PostConsumed() does not run under the
  // host's lock.
  for (uint32_t m : messages) PostConsumed(m);
}

std::vector<HostCall> RecordingHost::Calls() const {
  std::lock_guard lock(m_);
  return calls_;
}

std::vector<HostCall> RecordingHost::CallsOf(HostCall::Kind kind) const {
  std::vector<HostCall> out;
  std::lock_guard lock(m_);
  for (const auto& c : calls_)
    if (c.kind == kind) out.push_back(c);
  return out;
}

std::size_t RecordingHost::CountPosts(uint32_t message) const {
  std::size_t n = 0;
  std::lock_guard lock(m_);
  for (const auto& c : calls_)
    if (c.kind == HostCall::Kind::Post && c.message == message) ++n;
  return n;
}

std::size_t RecordingHost::CountNotices(WindowNotice notice) const {
  std::size_t n = 0;
  std::lock_guard lock(m_);
  // Notify() stores the notice in wParam, hence the comparison there.
  for (const auto& c : calls_)
    if (c.kind == HostCall::Kind::Notify && c.wParam == static_cast<uint32_t>(notice)) ++n;
  return n;
}

std::vector<std::string> RecordingHost::ErrorTexts() const {
  std::vector<std::string> out;
  std::lock_guard lock(m_);
  for (const auto& c : calls_)
    if (c.kind == HostCall::Kind::Post && (c.message == WM_ERROR_BOX || c.message == WM_ERROR_BOX_PARAM))
      out.push_back(ErrorBoxText(c.message, c.wParam, c.lParam));
  return out;
}

// Drops the recorded calls only; queued answers, the default answer and the hold stay as they are.
void RecordingHost::Clear() {
  std::lock_guard lock(m_);
  calls_.clear();
}

// The condition runs with m_ held and gets the list directly, so it must not call methods of this
// host that lock m_. It is tested before the deadline, so even a timeout of 0 tests it once.
bool RecordingHost::WaitFor(const std::function<bool(const std::vector<HostCall>&)>& fn,
                            int timeoutMs) {
  // Polls as well, so conditions on state outside the host are seen too.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lock(m_);
  while (!fn(calls_)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    cv_.wait_for(lock, std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace vx
