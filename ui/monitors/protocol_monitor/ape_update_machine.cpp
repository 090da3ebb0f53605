/*
 * Walks a display position through the element ring and turns the elements that pass the view
 * filter into rows of the model. RunTick repeats LoopTop and RunState until a wait has begun or
 * the row budget is spent, and flushes the model at either exit. kCompare and kShowOne alternate
 * until the position meets the newest element; kAtNewest handles that one after a pause, and the
 * slow and fast waits then look for newer ones. The window's refill and restart flags are shared
 * state that the machine clears as it takes them.
 */
#include "monitors/protocol_monitor/ape_update_machine.h"

#include "core/parameters.h"
#include "core/run_state.h"
#include "monitors/protocol_monitor/ape_list_model.h"

namespace vx::ui {

namespace {

bool Recording() { return g_bApeRecording.load() != 0; }
bool RingMode() { return ApeRecordsInRing(g_Parameters.ApeRecordMode); }

// The timer's longest wait: a tick at least once a second.
constexpr int64_t kMaxWaitMs = 1000;

}  // namespace

ApeUpdateMachine::ApeUpdateMachine(CApeListModel& model, ApeMonitorState& state, ApeUpdateHooks& hooks,
                                   QObject* parent)
    : TickMachine(Qt::PreciseTimer, kMaxWaitMs, parent), model_(model), s_(state), hooks_(hooks) {
  // Seeded from the live flag, so a recording already running is not reported as a change by the
  // first wait.
  s_.lastRecording = Recording();
}

// SetState clears the wait, so a full slow wait begins at the next pass. The pause ends by itself
// after that wait, and a pending refill ends it earlier.
void ApeUpdateMachine::Suspend() {
  SetState(state_ == kIdle ? kIdle : kSlowWait);
}

// The flag outlives SetState: if no wait is running now, the next state that wants to wait goes
// straight on instead.
void ApeUpdateMachine::Wake() {
  wake_ = true;
  waitUntil_ = 0;
  TickNow();
}

void ApeUpdateMachine::SetState(State s) {
  state_ = s;
  waited_ = false;
}

// Called twice for each wait: the first call sets the deadline and returns true, the call after
// the deadline returns false and the state does its work. RunTick leaves the state alone in
// between.
bool ApeUpdateMachine::WaitFirst(int64_t ms) {
  if (!waited_ && !wake_) {
    waited_ = true;
    waitUntil_ = Now() + ms;
    return true;
  }
  waited_ = false;
  wake_ = false;
  return false;
}

int64_t ApeUpdateMachine::RunTick() {
  const int64_t start = Now();
  for (;;) {
    const int64_t now = Now();
    if (waited_ && now < waitUntil_) {
      model_.Flush();
      return waitUntil_ - now;
    }
    if (now - start >= kRowBudgetMs) {
      model_.Flush();
      return 0;  // rows are waiting: the event loop runs, then the next tick
    }
    // Skipped when a wait has just run out, so that the waiting state finishes its own work first.
    if (!waited_) LoopTop();
    RunState();
  }
}

void ApeUpdateMachine::LoopTop() {
  ApeRing* ring = model_.Ring();
  if (!ring || ring->Count() == 0) {
    if (ring) s_.firstIndex = ring->OldestIndex();
    if (state_ != kIdle) SetState(kIdle);
    newestShown_ = 0;
    return;
  }
  // A refill is taken before any further row, in every state: rows from the
  // old position never land in the list the window has just cleared.
  if (s_.refill) {
    s_.refill = false;
    s_.displayIndex = s_.viewStart;
    // A restart still pending is older than this refill (a Stop right after
    // a Start): taken later, it would show the same elements a second time.
    if (s_.restart) {
      s_.restart = false;
      newestShown_ = 0;
    }
    SetState(kCompare);
  }
}

void ApeUpdateMachine::ToolbarCheck() {
  if (!Recording() && s_.windowLastRecording) hooks_.UpdateToolBarState();
  s_.windowLastRecording = Recording();
}

void ApeUpdateMachine::ScrollToEnd() {
  if (g_Parameters.ApeAutoScroll && !RingMode()) hooks_.ScrollToEnd();
}

// newestShown_ is the newest index that kCompare last reached. While it is still the newest,
// nothing has arrived and the position stays.
void ApeUpdateMachine::StepToNewer() {
  ApeRing* ring = model_.Ring();
  if (ring && ring->Count() > 0 && NewestIndex(*ring) != newestShown_) {
    s_.displayIndex = RingAdd(s_.displayIndex, 1, ring->Capacity());
    SetState(kCompare);
  }
}

void ApeUpdateMachine::RecordingChange(bool allowCompare) {
  // Read once, so the comparison, the choice of state and the stored value agree even if the flag
  // changes meanwhile.
  const bool rec = Recording();
  if (rec == s_.lastRecording) return;
  if (allowCompare && rec && !s_.restart && !ApeRecordsInRing(g_Parameters.ApeRecordMode)) SetState(kCompare);
  hooks_.UpdateToolBarState();
  if (RingMode()) hooks_.RefreshView(3);
  s_.lastRecording = rec;
}

// The restart comes last and so wins over the refill: kRestart sets the position to 0 whatever the
// refill chose.
void ApeUpdateMachine::RefillAndRestart() {
  if (s_.refill) {
    s_.refill = false;
    s_.displayIndex = s_.viewStart;
    SetState(kCompare);
  }
  if (s_.restart) SetState(kRestart);
}

void ApeUpdateMachine::RunState() {
  ApeRing* ring = model_.Ring();
  switch (state_) {
    case kRestart:
      newestShown_ = 0;
      s_.restart = false;
      s_.displayIndex = 0;
      SetState(kIdle);
      return;
    case kIdle:
      s_.restart = false;
      if (ring && ring->Count() > 0) {
        SetState(kCompare);
        return;
      }
      if (WaitFirst(kIdleWaitMs)) return;
      if (Recording() != s_.lastRecording) {
        hooks_.UpdateToolBarState();
        s_.lastRecording = Recording();
      }
      return;
    case kCompare:
      // This state never waits, so LoopTop has run in this pass and the ring is present and not
      // empty.
      if (s_.displayIndex == NewestIndex(*ring)) {
        // Noted before the pause in kAtNewest, so elements arriving during the pause make the
        // newest index differ and StepToNewer finds them.
        newestShown_ = s_.displayIndex;
        SetState(kAtNewest);
      } else {
        SetState(kShowOne);
      }
      return;
    case kShowOne: {
      ApeSlotCopy copy;
      bool added = true;
      // A slot that cannot be read gives no row, and the position still moves on.
      if (ring->ReadSlot(s_.displayIndex, copy)) {
        if (copy.element.Type & g_Parameters.ApeViewFilter) {
          eobCounter_ = 0;
          ToolbarCheck();
          added = model_.AddElement(s_.displayIndex, copy, false);
        } else {
          model_.PassFiltered(s_.displayIndex);
        }
      }
      s_.displayIndex = RingAdd(s_.displayIndex, 1, ring->Capacity());
      SetState(added ? kCompare : kSlowWait);
      return;
    }
    case kAtNewest: {
      if (WaitFirst(kNewestWaitMs)) return;
      ApeSlotCopy copy;
      const bool have = ring->ReadSlot(s_.displayIndex, copy);
      bool called = false;
      bool ok = true;
      if (have && (copy.element.Type & g_Parameters.ApeViewFilter)) {
        eobCounter_ = 0;
        ToolbarCheck();
        ok = model_.AddElement(s_.displayIndex, copy, true);
        called = true;
      } else {
        if (have) model_.PassFiltered(s_.displayIndex);
        // While recording, each fifth visit without a row adds the end of the buffer (1, 2, 3, 4,
        // 0); without a recording each visit does.
        eobCounter_ = (eobCounter_ + 1) % 5;
        if (eobCounter_ == 0 || !Recording()) {
          ToolbarCheck();
          ok = model_.AddEndOfBuffer();
          called = true;
        }
      }
      if (called) {
        ScrollToEnd();
        if (!ok) {
          SetState(kSlowWait);
          return;
        }
      }
      SetState(ring->Count() >= ring->Capacity() || !Recording() ? kSlowWait : kFastWait);
      return;
    }
    case kSlowWait: {
      if (WaitFirst(kSlowWaitMs)) return;
      const bool rec = Recording();
      if (RingMode() && g_Parameters.ApeTimedUpdate == 1 && rec && !s_.restart) {
        s_.windowLastRecording = rec;
        model_.AddEndOfBuffer();
        ScrollToEnd();
        ++timedCounter_;
        // Reached or passed: an interval changed downwards still refreshes.
        if (timedCounter_ / 2 >= g_Parameters.ApeUpdateInterval) {
          if (ring) s_.firstIndex = ring->OldestIndex();
          hooks_.RefreshView(2);
          timedCounter_ = 0;
        }
      }
      if (!RingMode() && rec && !s_.restart) {
        hooks_.UpdateSliderRange();
        hooks_.UpdateSliderSelection();
      }
      StepToNewer();
      RecordingChange(true);
      RefillAndRestart();
      return;
    }
    case kFastWait:
      if (WaitFirst(kFastWaitMs)) return;
      if (!s_.restart) RecordingChange(false);
      StepToNewer();
      RefillAndRestart();
      return;
  }
}

}  // namespace vx::ui
