/*
 * Emits a staged row once, when the shown rows reach past it.
 */
#include "monitors/common/sync_list_model.h"

namespace vx::ui {

void SyncListModel::AnnounceSelection(int shownRows) {
  if (selectPending_ < 0 || selectPending_ >= shownRows) return;
  const int row = selectPending_;
  // Cleared before the emit, so a row staged by a slot survives.
  selectPending_ = -1;
  emit rowSelectRequested(row);
}

}  // namespace vx::ui
