// What a statistics window shows of the parameter block: its display levels
// (the level buttons and the rows), the tooltips, and the order of the rows
// by the sort key (checked for the keys of the name column).
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QStringList>
#include <algorithm>

#include "core/parameters.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/statistics/stat_row_text.h"
#include "monitors/statistics/stat_texts.h"
#include "monitors/statistics/stat_view.h"
#include "monitors/statistics/statistics_wnd.h"
#include "network/stat_entry.h"

namespace vx::ui {}

namespace vx::test {

using namespace vx::ui;

inline void ExpectStatisticsWindowShows(const S_PARAMETERS& p, ui::CStatisticsWnd& wnd) {
  using namespace stat_ids;
  const uint32_t levels = (wnd.IsGlobal() ? p.GlobalStatLevels : p.NodeStatLevels[wnd.Node()]) & 0xFu;
  EXPECT_EQ(wnd.GetDisplayLevels(), levels);
  const uint32_t commands[4] = {kCmdLevel0, kCmdLevel1, kCmdLevel2, kCmdLevel3};
  for (int bit = 0; bit < 4; ++bit)
    EXPECT_EQ(wnd.Action(commands[bit])->isChecked(), ((levels >> bit) & 1u) != 0) << "level " << bit;
  EXPECT_EQ(wnd.ToolBar()->ToolTipsOn(), p.ToolTipsOn != 0);

  const ui::CStatView& view = *wnd.View();
  int shown = 0;
  for (int r = 0; r < view.RowCount(); ++r) shown += LevelsMeet(view.Rows()[r].Levels, levels) ? 1 : 0;
  EXPECT_EQ(view.Model()->ItemCount(), shown);
  if (p.StatSortKey == 1 || p.StatSortKey == 2) {
    QStringList names;
    for (int row : view.RowsInListOrder()) names << view.RowText(row, 0);
    const bool ascending = p.StatSortKey == 1;
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [ascending](const QString& a, const QString& b) {
      return ascending ? a.toUtf8() < b.toUtf8() : a.toUtf8() > b.toUtf8();
    })) << names.join(QLatin1Char(',')).toStdString();
  }
}

}  // namespace vx::test
