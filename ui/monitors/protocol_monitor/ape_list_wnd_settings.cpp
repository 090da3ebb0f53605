// The protocol monitor window and the parameter block: the commands that
// change the monitor's settings, and the window showing the block again
// whenever a change is announced (its own, another window's, a loaded
// parameter file).

#include "common/common_status_bar.h"
#include "core/parameters.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/common/settings_follow.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_view.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "settings/settings_changes.h"

namespace vx::ui {

using ui::CommitSettings;
using ui::SettingsGroup;

// ---------------------------------------------------------------------------
// Commands: each writes the block; the window follows through the
// announcement of the change.

void CAPEListWnd::OnViewType(uint16_t bit) {
  const uint16_t recorded = rememberedRecordFilter_;
  CommitSettings(SettingsGroup::ProtocolMonitor, [bit, recorded](S_PARAMETERS& p) {
    p.ApeViewFilter = static_cast<uint16_t>((p.ApeViewFilter ^ bit) & recorded);
  });
}

void CAPEListWnd::OnRecordMode(uint32_t mode) {
  if (Recording()) return;
  CommitSettings(SettingsGroup::ProtocolMonitor, [mode](S_PARAMETERS& p) { p.ApeRecordMode = mode; });
}

void CAPEListWnd::OnNewestVisible() {
  CommitSettings(SettingsGroup::ProtocolMonitor,
                 [](S_PARAMETERS& p) { p.ApeAutoScroll = p.ApeAutoScroll ? 0 : 1; });
}

void CAPEListWnd::OnNodeIdMode(uint32_t mode) {
  CommitSettings(SettingsGroup::ProtocolMonitor, [mode](S_PARAMETERS& p) { p.NodeIdDisplayMode = mode; });
}

// ---------------------------------------------------------------------------
// Following the block

CAPEListWnd::ShownSettings CAPEListWnd::ShownOf(const S_PARAMETERS& p) {
  ShownSettings s;
  s.viewFilter = p.ApeViewFilter;
  s.maxView = p.ApeMaxViewElements;
  s.nodeIdMode = p.NodeIdDisplayMode;
  s.timestamp = p.ApeShowTimestamp != 0;
  s.timediff = p.ApeShowTimeDiff != 0;
  s.withDate = p.ApeTimestampWithDate != 0;
  s.autoScroll = p.ApeAutoScroll != 0;
  if (s.nodeIdMode == 2) s.alias = g_NodeAlias.Get();
  return s;
}

void CAPEListWnd::RebuildForView(const S_PARAMETERS& p) {
  ++settingsRebuilds_;
  // While recording in ring mode the list shows the newest page: again at
  // once with timed update, else at the next update.
  if (Recording() && ApeRecordsInRing(p.ApeRecordMode)) {
    if (p.ApeTimedUpdate) RefreshView(2);
  } else {
    SuspendUpdate();
    RebuildFromSlider();
  }
}

void CAPEListWnd::FollowSettings() {
  const S_PARAMETERS p = ui::SettingsSnapshot();
  const ShownSettings now = ShownOf(p);
  const ShownSettings before = shown_;
  shown_ = now;

  // With nothing recorded yet the view offers the classes now recorded.
  if (!Recording() && (!ring_ || ring_->Count() == 0)) rememberedRecordFilter_ = p.ApeRecordFilter;
  if (ring_ && p.TriggerSettings.PreTriggerApe != preTriggerSlots_) AllocPreTriggerRing();

  toolbar_->SetToolTipsOn(p.ToolTipsOn != 0);
  const bool columns =
      now.timestamp != before.timestamp || now.timediff != before.timediff || now.withDate != before.withDate;
  if (columns) view_->ApplyColumnSettings();
  // The rows stay; their texts are made again in the new format.
  if (columns || now.nodeIdMode != before.nodeIdMode || now.alias != before.alias) model_->InvalidateTexts();
  if (now.viewFilter != before.viewFilter || now.maxView != before.maxView) RebuildForView(p);
  UpdateToolBarState();
  // The common panes first: the monitor draws pane 7 over them while its
  // trigger targets the monitor.
  statusBar_->UpdatePanes(ui::kAllPanes);
  UpdateStatusIcons();
  if (now.autoScroll && !before.autoScroll && !ApeRecordsInRing(p.ApeRecordMode)) view_->ScrollToLastRow();
}

}  // namespace vx::ui
