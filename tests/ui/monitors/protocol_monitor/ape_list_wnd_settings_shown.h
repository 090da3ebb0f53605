// Checks that an open protocol monitor shows a parameter block: every
// toolbar and menu state, the columns, the rows (types, node IDs, time
// stamps, row limit), the tool tips, its status panes and the size of its
// pre-trigger buffer. Call it once the update machine has filled the list.
// A test that opens every window, loads one parameter file and checks each
// window uses it for the protocol monitor.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QString>

#include <algorithm>

#include "common/common_status_bar.h"
#include "common/icons.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "files/node_map.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/protocol_monitor/ape_list_model.h"
#include "monitors/protocol_monitor/ape_list_wnd.h"
#include "monitors/protocol_monitor/ape_string_ids.h"

namespace vx::ui {}

namespace vx::test {

using namespace vx::ui;

// A node ID as the Sender and Receiver columns show it in the mode (the
// descriptions in ASCII).
inline QString ExpectedNodeText(uint8_t id, uint32_t mode) {
  if (mode == 1) return QStringLiteral("0x%1").arg(id, 2, 16, QLatin1Char('0'));
  if (mode == 2) {
    const std::string_view d = NodeDescriptionText(g_NodeAlias.Get()[id]);
    return QString::fromLatin1(d.data(), static_cast<qsizetype>(d.size()));
  }
  return QString::number(id);
}

inline void ExpectProtocolMonitorShows(const S_PARAMETERS& p, CAPEListWnd& wnd) {
  namespace ids = ape_ids;
  SCOPED_TRACE("protocol monitor");
  auto checked = [&wnd](uint32_t id) { return wnd.Action(id)->isChecked(); };
  auto enabled = [&wnd](uint32_t id) { return wnd.Action(id)->isEnabled(); };
  const bool recording = g_bApeRecording.load() != 0;
  ApeRing* ring = wnd.Model()->Ring();

  // Node ID display.
  EXPECT_EQ(checked(ids::kCmdNodeIdDecimal), p.NodeIdDisplayMode == 0);
  EXPECT_EQ(checked(ids::kCmdNodeIdHex), p.NodeIdDisplayMode == 1);
  EXPECT_EQ(checked(ids::kCmdNodeIdAlias), p.NodeIdDisplayMode == 2);

  // View filter: over an empty ring the view offers what is recorded now.
  if (!recording && ring && ring->Count() == 0) {
    EXPECT_EQ(wnd.RememberedRecordFilter(), p.ApeRecordFilter);
  }
  const uint16_t offered = wnd.RememberedRecordFilter();
  const struct {
    uint32_t command;
    uint16_t bit;
  } types[] = {{ids::kCmdViewPac, APE_TYPE_PAC},       {ids::kCmdViewAck, APE_TYPE_ACK},
               {ids::kCmdViewNak, APE_TYPE_NAK},       {ids::kCmdViewFbe, APE_TYPE_FBE},
               {ids::kCmdViewItt, APE_TYPE_ITT},       {ids::kCmdViewRecon, APE_TYPE_RECON},
               {ids::kCmdViewUnknown, APE_TYPE_UNKNOWN}, {ids::kCmdViewExtin, APE_TYPE_EXTIN}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.bit);
    EXPECT_EQ(enabled(t.command), (offered & t.bit) != 0);
    EXPECT_EQ(checked(t.command), (offered & t.bit) && (p.ApeViewFilter & t.bit));
  }

  // Record mode and the newest entry.
  const bool ringMode = ApeRecordsInRing(p.ApeRecordMode);
  EXPECT_EQ(checked(ids::kCmdRingBuffer), ringMode);
  EXPECT_EQ(checked(ids::kCmdStopWhenFull), !ringMode);
  EXPECT_EQ(enabled(ids::kCmdNewestVisible), !ringMode);
  EXPECT_EQ(checked(ids::kCmdNewestVisible), !ringMode && p.ApeAutoScroll != 0);
  if (recording) {
    EXPECT_EQ(enabled(ids::kCmdUpdate), ringMode && p.ApeTimedUpdate == 0);
  } else {
    const bool fileTrigger = g_ConnectState.load() == RUN_ONLINE && p.RecordToFile &&
                             p.TriggerSettings.TriggerActive && p.TriggerSettings.TriggerTarget != 1;
    EXPECT_EQ(enabled(ids::kCmdTrigger), !fileTrigger);
  }

  // Tool tips of the toolbar and of the panes.
  auto* toolbar = wnd.findChild<CMyToolBarCtrl*>();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->ToolTipsOn(), p.ToolTipsOn != 0);
  const bool tips = p.ToolTipsOn != 0;
  auto expectPane = [&](int pane, bool on, int icon, const char* tip) {
    SCOPED_TRACE(pane);
    const ui::PaneLook look = wnd.StatusBar()->Look(pane);
    EXPECT_EQ(look.icon, on ? icon : ui::icon::kNeutral);
    EXPECT_EQ(look.tip, on && tips ? QString::fromUtf8(tip) : QString());
  };
  expectPane(9, p.PacFilterActive != 0, ui::icon::kPacFilter, "individual PAC-Filter active");
  expectPane(10, p.FbeFilterActive != 0, ui::icon::kFbeFilter, "individual FBE-Filter active");
  if (p.TriggerSettings.TriggerTarget == 1) {
    const bool fired = g_bTriggerOccurred.load() != 0;
    expectPane(7, p.TriggerSettings.TriggerActive != 0, fired ? ui::icon::kTriggerFired : ui::icon::kTriggerArmed,
               fired ? "Protocol monitor trigger-mode active (triggered)" : "Protocol monitor trigger-mode active");
  }

  // The pre-trigger buffer holds PreTriggerApe elements (at least one).
  if (ring) {
    EXPECT_EQ(ring->PreTriggerSize(), std::max<uint16_t>(p.TriggerSettings.PreTriggerApe, 1));
  }

  // Columns and rows.
  CApeListModel& model = *wnd.Model();
  const int stamp = model.ColumnOf(ApeColumn::Timestamp);
  EXPECT_EQ(stamp >= 0, p.ApeShowTimestamp != 0);
  EXPECT_EQ(model.ColumnOf(ApeColumn::Timediff) >= 0, p.ApeShowTimeDiff != 0);
  if (!(recording && ringMode)) {
    const int elementRows = model.rowCount() - (model.HasEndOfBufferRow() ? 1 : 0);
    EXPECT_LE(static_cast<uint32_t>(elementRows), p.ApeMaxViewElements);
  }
  const int sender = model.ColumnOf(ApeColumn::Sender);
  for (int row = 0; row < model.rowCount() && ring; ++row) {
    const std::optional<ApeListRow> r = model.RowAt(row);
    ApeSlotCopy copy;
    if (!r || !ring->ReadSlotIf(r->index, r->serial, copy)) continue;
    SCOPED_TRACE(row);
    EXPECT_NE(copy.element.Type & p.ApeViewFilter, 0);
    if (copy.element.Type & (APE_TYPE_PAC | APE_TYPE_ACK | APE_TYPE_NAK)) {
      EXPECT_EQ(model.data(model.index(row, sender), Qt::DisplayRole).toString(),
                ExpectedNodeText(copy.element.Sid, p.NodeIdDisplayMode));
    }
    if (stamp >= 0) {
      EXPECT_EQ(model.data(model.index(row, stamp), Qt::DisplayRole).toString().contains(QLatin1Char('T')),
                p.ApeTimestampWithDate != 0);
    }
  }
}

}  // namespace vx::test
