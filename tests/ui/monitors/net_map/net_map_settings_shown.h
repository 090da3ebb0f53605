// What the net map shows of the parameter block: the display mode (its
// buttons and the cells' texts), the visualized data (the combo, the
// maximum, the commands of the node states) and the tooltips.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include "core/parameters.h"
#include "files/node_map.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/net_map/net_map_cell.h"
#include "monitors/net_map/net_map_texts.h"
#include "monitors/net_map/net_map_wnd.h"

namespace vx::ui {}

namespace vx::test {

using namespace vx::ui;

inline void ExpectNetMapShows(const S_PARAMETERS& p, ui::CNetMapWnd& wnd) {
  using namespace ui;
  const uint32_t mode = p.NetMapDisplayMode <= 2 ? p.NetMapDisplayMode : 0;
  EXPECT_EQ(wnd.Action(kCmdDecimal)->isChecked(), mode == 0);
  EXPECT_EQ(wnd.Action(kCmdHexadecimal)->isChecked(), mode == 1);
  EXPECT_EQ(wnd.Action(kCmdMapping)->isChecked(), mode == 2);
  const NodeMapTable aliases = g_NodeAlias.Get();
  for (int i = 0; i < kNetMapCells; ++i) {
    const NetMapCell& cell = wnd.Cell(i);
    QString description;
    if (mode == 2 && cell.node <= 255) {
      const std::string_view d = NodeDescriptionText(aliases[cell.node]);
      description = QString::fromLatin1(d.data(), static_cast<qsizetype>(d.size()));
    }
    EXPECT_EQ(wnd.CellText(i), NetMapCellText(cell, mode, description)) << "cell " << i;
  }

  const int sel = EffectiveDataSel(p.NetMapDataSel);
  EXPECT_EQ(wnd.DataSelection()->currentIndex(), sel);
  EXPECT_EQ(wnd.MaximumEdit()->isHidden(), sel == 0);
  for (uint32_t id : {kCmdClearInactive, kCmdResetErrors, kCmdAcknowledge, kCmdKeepChanges, kCmdRefresh})
    EXPECT_EQ(wnd.Action(id)->isEnabled(), sel == 0) << "command " << id;
  EXPECT_EQ(wnd.ToolBar()->ToolTipsOn(), p.ToolTipsOn != 0);
}

}  // namespace vx::test
