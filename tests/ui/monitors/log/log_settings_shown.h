// What the log window shows of the parameter block: the node-ID buttons, the
// newest-entry button, the file name, the tooltips and the list's rows
// (only entries the view filter passes). A test that opens every window and
// loads one file calls each window's check.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>

#include "core/parameters.h"
#include "files/log_entry.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/log/log_list_model.h"
#include "monitors/log/log_list_wnd.h"
#include "monitors/log/log_string_ids.h"
#include "settings/settings_texts.h"

namespace vx::ui {}

namespace vx::test {

using namespace vx::ui;

inline void ExpectLogWindowShows(const S_PARAMETERS& p, CLogListWnd& wnd) {
  using namespace log_ids;
  EXPECT_EQ(wnd.Action(kCmdNodeIdHex)->isChecked(), p.LogIdDisplayMode == kLogIdHex);
  EXPECT_EQ(wnd.Action(kCmdNodeIdDecimal)->isChecked(), p.LogIdDisplayMode == kLogIdDecimal);
  EXPECT_EQ(wnd.Action(kCmdNodeIdAlias)->isChecked(), p.LogIdDisplayMode == kLogIdDescription);
  EXPECT_EQ(wnd.Action(kCmdNewestVisible)->isChecked(), p.LogAutoScroll != 0);
  EXPECT_EQ(wnd.FileNameEdit()->text(), ui::FromStoredText(ParamText(p.LogFileName)));
  const auto* toolbar = wnd.findChild<CMyToolBarCtrl*>();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->ToolTipsOn(), p.ToolTipsOn != 0);
  const CLogListModel& model = *wnd.Model();
  for (int r = 0; r < model.TotalRows(); ++r) {
    const std::optional<S_LOG_ENTRY> e = model.EntryAt(r);
    ASSERT_TRUE(e.has_value());
    EXPECT_NE(e->Type & p.LogViewFilter, 0u) << "row " << r;
  }
}

}  // namespace vx::test
