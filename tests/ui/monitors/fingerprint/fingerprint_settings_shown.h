// What the fingerprint window shows of the parameter block: the node-ID
// buttons, the list's node IDs in that display and the tooltips.
#pragma once

#include <gtest/gtest.h>

#include <QAction>

#include "core/parameters.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/fingerprint/fingerprint_cells.h"
#include "monitors/fingerprint/fingerprint_ids.h"
#include "monitors/fingerprint/fingerprint_view.h"
#include "monitors/fingerprint/fingerprint_wnd.h"

namespace vx::ui {}

namespace vx::test {

using namespace vx::ui;

// Compares what the window shows with the given parameter block, not with the global one, so a
// caller can pass the block it has just loaded. An empty list passes the node ID check without
// comparing anything.
inline void ExpectFingerPrintWindowShows(const S_PARAMETERS& p, CFingerPrintWnd& wnd) {
  EXPECT_EQ(wnd.Action(fp_ids::kCmdNodeIdDecimal)->isChecked(), p.FpIdDisplayMode == 0);
  EXPECT_EQ(wnd.Action(fp_ids::kCmdNodeIdHex)->isChecked(), p.FpIdDisplayMode == 1);
  EXPECT_EQ(wnd.Action(fp_ids::kCmdNodeIdAlias)->isChecked(), p.FpIdDisplayMode == 2);
  const auto* toolbar = wnd.findChild<CMyToolBarCtrl*>();
  // Ends this helper only; the calling test goes on.
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->ToolTipsOn(), p.ToolTipsOn != 0);
  const CFingerPrintModel& model = *wnd.View()->Model();
  for (int r = 0; r < model.rowCount(); ++r) {
    // Takes the raw node ID from the model's row and formats it again, so the displayed text is
    // checked against the display mode in p.
    const S_FINGERPR_RESULT& row = *model.Row(r);
    EXPECT_EQ(model.data(model.index(r, 0), Qt::DisplayRole).toString(),
              FingerPrintNodeIdText(row.Sid, p.FpIdDisplayMode))
        << "row " << r;
  }
}

}  // namespace vx::test
