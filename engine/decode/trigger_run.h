// Engine-private: not on the include path of the windows.
// The trigger's and the alarm's part of a run. Their state is private; it
// moves only through the calls below, which decode makes: trigger
// evaluation, the element ring's pre- and post-trigger stores, the decoder
// (the record file's trigger segment moves the state through files' call,
// whose answer the decoder keeps) and the alarm output. The other concerns
// may read it.
//
// Thread: the data fetch thread.
#pragma once

#include <cstdint>

namespace vx {

class TriggerRun {
 public:
  static constexpr uint32_t kArmed = 0;
  static constexpr uint32_t kOccurred = 1;
  static constexpr uint32_t kPostTrigger = 2;

  // 0 armed, 1 a trigger occurred, 2 post-trigger.
  uint32_t State() const { return state_; }
  // A trigger event fired while armed.
  void Occur() { state_ = kOccurred; }
  // The record file's answer for the word at hand (files' triggered recording).
  void KeepRecordFileState(uint32_t state) { state_ = state; }

  // The element ring's pre- and post-trigger stores (protocol monitor target).
  bool PreTriggerWrapped() const { return preTriggerWrapped_; }
  void MarkPreTriggerWrapped() { preTriggerWrapped_ = true; }
  // What was kept before the trigger has been handed over: post-trigger.
  void BeginPostTrigger() {
    preTriggerWrapped_ = false;
    state_ = kPostTrigger;
  }
  uint16_t PostTriggerCount() const { return postTriggerCount_; }
  // One more element after the trigger; the count after it.
  uint16_t CountPostTriggerElement() { return ++postTriggerCount_; }
  // The post-trigger elements are done: armed again.
  void EndPostTrigger() {
    postTriggerCount_ = 0;
    state_ = kArmed;
  }
  // Armed again from the start (a re-arm asked for).
  void Rearm() {
    state_ = kArmed;
    postTriggerCount_ = 0;
    preTriggerWrapped_ = false;
  }
  // At the run's start.
  void ResetPostTriggerCount() { postTriggerCount_ = 0; }

  // Trigger pane: refreshed once for the current trigger.
  bool PaneShown() const { return paneShown_; }
  void SetPaneShown(bool shown) { paneShown_ = shown; }

  // External-input latches of the trigger pre-conditions (TTL, opto).
  bool TtlLatch() const { return ttlLatch_; }
  bool OptoLatch() const { return optoLatch_; }
  void SetTtlLatch(bool on) { ttlLatch_ = on; }
  void SetOptoLatch(bool on) { optoLatch_ = on; }

 private:
  bool paneShown_ = false;
  uint32_t state_ = kArmed;
  bool preTriggerWrapped_ = false;  // the element ring's pre-trigger store is full
  uint16_t postTriggerCount_ = 0;   // elements counted since the trigger (element ring)
  bool ttlLatch_ = false;
  bool optoLatch_ = false;
};

class AlarmRun {
 public:
  // An element of this block asked for the alarm.
  void Request() { requested_ = true; }
  // The request of the block, taken (cleared) at its end.
  bool TakeRequest() {
    const bool requested = requested_;
    requested_ = false;
    return requested;
  }

  // The alarm settings as of the last block (taken at the end of the block's section).
  void FollowSettings(uint32_t resetMode, uint32_t resetSeconds) {
    resetMode_ = resetMode;
    resetSeconds_ = resetSeconds;
  }
  uint32_t ResetMode() const { return resetMode_; }
  uint32_t ResetSeconds() const { return resetSeconds_; }

  // The automatic reset time in ticks (0: none).
  uint64_t ResetTime() const { return resetTime_; }
  void SetResetTime(uint64_t ticks) { resetTime_ = ticks; }

 private:
  bool requested_ = false;
  uint64_t resetTime_ = 0;
  uint32_t resetMode_ = 0;
  uint32_t resetSeconds_ = 10;
};

}  // namespace vx
