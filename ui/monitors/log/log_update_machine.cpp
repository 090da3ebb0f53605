#include "monitors/log/log_update_machine.h"

#include <limits>

#include "core/run_state.h"
#include "files/log_store.h"
#include "monitors/log/log_list_model.h"

namespace vx::ui {

LogUpdateMachine::LogUpdateMachine(CLog& log, CLogListModel& model, LogUpdateHooks& hooks, QObject* parent)
    : TickMachine(Qt::CoarseTimer, std::numeric_limits<int>::max(), parent),
      log_(log),
      model_(model),
      hooks_(hooks),
      itemCount_([] { return g_LogItemCount.load(); }) {
  generation_ = log_.Generation();
  connectState_ = g_ConnectState.load();
}

void LogUpdateMachine::ShowPage(uint32_t page) {
  curPage_ = page;
  TickNow();
}

void LogUpdateMachine::Refill() {
  model_.ClearList();
  seqNo_ = curPage_ * kLogPageEntries;
  pageSeen_ = curPage_;
  refill_ = true;
  if (state_ == kRead) state_ = kFollow;
  TickNow();
}

void LogUpdateMachine::Restart() {
  generation_ = log_.Generation();
  model_.ClearList();
  model_.SetSyncTarget(-1);
  hooks_.ClearPageCombo();
  curPage_ = pageSeen_ = 0;
  seqNo_ = 0;
  followsLast_ = true;
  pageCountSeen_ = itemCountSeen_ = 0;
  showNewest_ = false;
  refill_ = true;
  state_ = kFollow;
  TickNow();
}

void LogUpdateMachine::Suspend() { state_ = kPaused; }

void LogUpdateMachine::AdoptGeneration() { generation_ = log_.Generation(); }

void LogUpdateMachine::PollCounts(bool paused) {
  const uint32_t pages = log_.PageCount();
  const uint32_t items = itemCount_();
  if (pages != pageCountSeen_ || items != itemCountSeen_) {
    // A full list of what was the last page moves on to the newest page
    // (with "newest entry always visible"); an older page chosen stays.
    if (paused && followsLast_) showNewest_ = true;
    pageCountSeen_ = pages;
    itemCountSeen_ = items;
    hooks_.UpdatePageCombo();
  }
}

bool LogUpdateMachine::PageChanged() {
  if (curPage_ == pageSeen_) return false;
  pageSeen_ = curPage_;
  seqNo_ = curPage_ * kLogPageEntries;
  followsLast_ = curPage_ + 1 >= log_.PageCount();
  model_.ClearList();
  hooks_.UpdatePageCombo();  // the combo shows the page now shown
  return true;
}

int64_t LogUpdateMachine::RunTick() {
  if (log_.Generation() != generation_) Restart();
  const uint32_t cs = g_ConnectState.load();
  if (cs != connectState_) {
    connectState_ = cs;
    hooks_.UpdateToolbar();
  }
  const int64_t start = Now();
  for (;;) {
    switch (state_) {
      case kFollow:
        refill_ = false;  // a refill is served here
        if (PageChanged()) {
          state_ = kRead;
          break;
        }
        if (seqNo_ != itemCount_()) {
          showNewest_ = true;
          state_ = kRead;
          break;
        }
        PollCounts(false);
        model_.Flush();
        if (showNewest_) {
          showNewest_ = false;
          hooks_.ShowNewestPage();  // may choose another page: seen at the next tick
          if (curPage_ != pageSeen_) return 0;
        }
        return kPollMs;

      case kRead: {
        S_LOG_ENTRY e;
        if (seqNo_ >= itemCount_() || !log_.ReadEntry(e, seqNo_, 0)) {
          // Not readable yet: tried again at the next poll, not at once.
          state_ = kFollow;
          model_.Flush();
          return kPollMs;
        }
        ++reads_;
        const bool taken = model_.AddEntry(seqNo_, e);
        ++seqNo_;
        if (!taken) {
          --seqNo_;  // the entry was not shown: a page change or refill reads it again
          state_ = kPaused;
          break;
        }
        if (const uint32_t pages = log_.PageCount(); pages != pageCountSeen_) {
          pageCountSeen_ = pages;
          hooks_.UpdatePageCombo();
        }
        state_ = kFollow;
        break;
      }

      case kPaused:
        PollCounts(true);
        if (PageChanged()) {
          showNewest_ = true;
          state_ = kRead;
          break;
        }
        model_.Flush();
        if (showNewest_) {
          // A full list of what was the last page follows the newest page.
          showNewest_ = false;
          if (followsLast_) {
            hooks_.ShowNewestPage();
            if (curPage_ != pageSeen_) return 0;
          }
        }
        if (refill_) {
          state_ = kFollow;
          break;
        }
        return kPollMs;
    }
    if (Now() - start >= kRowBudgetMs) {
      model_.Flush();
      return 0;
    }
  }
}

}  // namespace vx::ui
