// The protocol monitor opens the PAC detail of a row's element.
#include "core/parameters.h"
#include "monitors/protocol_monitor/ape_list_view.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "monitors/protocol_monitor/pac_detail_dialog.h"
#include "settings/settings_changes.h"

namespace vx::ui {

void CAPEListWnd::OnPacDetail(uint32_t index) {
  if (Recording() || !ring_) return;
  // The element and its data are copied now, and only while the slot still
  // holds the element of the selected row.
  const std::optional<ApeListRow> row = view_->GetSelectedElement();
  ApeSlotCopy slot;
  if (!row || row->index != index || !ring_->ReadSlotIf(index, row->serial, slot)) return;
  if (slot.element.Type != APE_TYPE_PAC || (slot.element.wFlags & APE_FLAG_NO_DATA)) return;
  const uint64_t number = RingDistance(state_.firstIndex, index, ring_->Capacity());
  // The program is not left while the dialog runs.
  emit pacDetailOpen(true);
  uint32_t hex = g_Parameters.PacDetailHex;
  {
    CPACDetail dialog(slot, number, this);
    dialog.exec();
    hex = dialog.HexMode() ? 1 : 0;
  }
  // The next detail starts in the mode this one ended in.
  if (hex != g_Parameters.PacDetailHex)
    ui::CommitSettings(ui::SettingsGroup::ProtocolMonitor, [hex](S_PARAMETERS& p) { p.PacDetailHex = hex; });
  emit pacDetailOpen(false);
}

}  // namespace vx::ui
