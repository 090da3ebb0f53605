// The protocol monitor's update machine: carries elements from the element
// ring into the list. It runs on the GUI thread as a state machine driven
// by one single-shot timer; each tick spends at most about 8 ms on rows and
// announces the rows it added in one batch, then the timer waits for the
// state's cadence (500 ms idle or slow, 200 ms at the newest element, 20 ms
// while recording with room in the ring, at once while rows are waiting).
//
// The window steers it through ApeMonitorState (refill, restart, view
// start) and Suspend/Wake; the machine calls back through ApeUpdateHooks.
// GUI thread only.
#pragma once

#include <cstdint>

#include "monitors/common/tick_machine.h"
#include "monitors/protocol_monitor/ape_monitor_state.h"

namespace vx::ui {

class CApeListModel;

// What the machine asks of its window.
class ApeUpdateHooks {
 public:
  virtual ~ApeUpdateHooks() = default;
  virtual void UpdateToolBarState() {}
  virtual void RefreshView(int /*mode*/) {}
  virtual void UpdateSliderRange() {}
  virtual void UpdateSliderSelection() {}
  virtual void ScrollToEnd() {}
};

class ApeUpdateMachine : public ui::TickMachine {
  Q_OBJECT

 public:
  enum State { kRestart = 0, kIdle = 1, kCompare = 2, kSlowWait = 3, kFastWait = 4, kShowOne = 6, kAtNewest = 7 };
  static constexpr int64_t kIdleWaitMs = 500;
  static constexpr int64_t kSlowWaitMs = 500;
  static constexpr int64_t kNewestWaitMs = 200;
  static constexpr int64_t kFastWaitMs = 20;

  ApeUpdateMachine(CApeListModel& model, ApeMonitorState& state, ApeUpdateHooks& hooks,
                   QObject* parent = nullptr);

  // The pause: the machine goes to its slow wait (idle stays idle).
  void Suspend();
  // A refill or restart was asked for: the current wait ends now.
  void Wake();

  State CurrentState() const { return state_; }

 private:
  int64_t RunTick() override;
  void SetState(State s);
  bool WaitFirst(int64_t ms);  // true: the wait has begun, the tick ends
  void LoopTop();
  void RunState();
  void ToolbarCheck();
  void ScrollToEnd();
  void StepToNewer();
  void RecordingChange(bool allowCompare);
  void RefillAndRestart();

  CApeListModel& model_;
  ApeMonitorState& s_;
  ApeUpdateHooks& hooks_;
  State state_ = kIdle;
  bool waited_ = false;
  bool wake_ = false;
  int64_t waitUntil_ = 0;
  uint32_t newestShown_ = 0;
  uint32_t timedCounter_ = 0;
  uint32_t eobCounter_ = 0;
};

}  // namespace vx::ui
