// The log's update machine: carries log entries from the log store into the
// log list, one page of 10,000 entries at a time, and keeps the page combo
// in step. It runs on the GUI thread as a state machine driven by one
// single-shot timer: FOLLOW (reading while entries are pending, else polling
// every 100 ms), READ (entries into the list, about 8 ms of row work per
// tick, announced in one batch), PAUSED (the list is full or a pause was
// asked for: only the page combo follows until the page or a refill
// changes).
//
// It is the one owner of the list and of the next-entry index: every
// refill, page change and restart goes through it. It follows the store's
// generation: a reopened log (a run start, a loaded file) restarts the list
// and the page combo from entry 0.
//
// GUI thread only. The store is read through its own lock.
#pragma once

#include <cstdint>
#include <functional>

#include "monitors/common/tick_machine.h"

namespace vx {
class CLog;
}  // namespace vx

namespace vx::ui {

class CLogListModel;

// What the machine asks of its window.
class LogUpdateHooks {
 public:
  virtual ~LogUpdateHooks() = default;
  virtual void UpdatePageCombo() {}
  virtual void ClearPageCombo() {}
  virtual void ShowNewestPage() {}
  // The run state changed (what the toolbar offers).
  virtual void UpdateToolbar() {}
};

class LogUpdateMachine : public ui::TickMachine {
  Q_OBJECT

 public:
  enum State { kFollow, kRead, kPaused };
  static constexpr int64_t kPollMs = 100;

  using ItemCount = std::function<uint32_t()>;   // entries in the log file

  LogUpdateMachine(CLog& log, CLogListModel& model, LogUpdateHooks& hooks, QObject* parent = nullptr);

  void SetItemCount(ItemCount count) { itemCount_ = std::move(count); }

  // The page shown and the page to show: a different page is filled from
  // its first entry at the next tick (the list is cleared then).
  uint32_t CurrentPage() const { return curPage_; }
  void ShowPage(uint32_t page);
  // The list is cleared now and the shown page read again from its first
  // entry (node-ID mode, view filter, loaded log).
  void Refill();
  // Back to entry 0 of page 0 with an empty page combo (a reopened log).
  void Restart();
  // The pause: only the page combo follows until a page or refill request.
  void Suspend();
  // The store was reopened and failed: what is shown stays (no restart).
  void AdoptGeneration();

  uint32_t NextEntry() const { return seqNo_; }
  // The store generation the list was last restarted for.
  uint64_t Generation() const { return generation_; }
  State CurrentState() const { return state_; }
  uint64_t EntriesRead() const { return reads_; }

 private:
  int64_t RunTick() override;
  void PollCounts(bool paused);
  bool PageChanged();

  CLog& log_;
  CLogListModel& model_;
  LogUpdateHooks& hooks_;
  ItemCount itemCount_;
  State state_ = kFollow;
  uint32_t curPage_ = 0;
  uint32_t pageSeen_ = 0;
  uint32_t seqNo_ = 0;
  bool refill_ = false;
  bool showNewest_ = false;
  bool followsLast_ = true;  // the page shown was the last one when it was chosen
  uint32_t pageCountSeen_ = 0;
  uint32_t itemCountSeen_ = 0;
  uint64_t generation_ = 0;
  uint32_t connectState_ = 0;
  uint64_t reads_ = 0;
};

}  // namespace vx::ui
