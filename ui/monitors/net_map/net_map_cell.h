// One cell of the net map: what it shows and the colour it is drawn in.
//
// Thread: the GUI thread (plain values).
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

#include "network/node_figures.h"
#include "network/node_state.h"

namespace vx::ui {

inline constexpr int kNetMapCells = 256;
inline constexpr uint16_t kNoNodeShown = 300;
inline constexpr int kNetMapRowSelections = kNodeStatRows;  // NetMapDataSel 1..47

struct NetMapCell {
  uint32_t state = 0;            // 0 out or never seen, 1 active, 2 reconfiguring
  uint16_t node = kNoNodeShown;  // the node ID shown, or kNoNodeShown (empty cell)
  bool changed = false;          // the state changed since the last acknowledge
};

// Takes the published state S of the cell's node (0 out, 2 reconfiguring,
// 3 active; other values leave the cell as it is).
void ApplyNodeState(NetMapCell& cell, int node, uint32_t publishedState);

struct NetMapLook {
  bool running = false;     // a run is active (not idle)
  bool keepChanges = false;
  bool error = false;       // the node's error flag
  int dataSel = 0;          // 0 the node states, 1..47 a node statistics row
  int percent = 0;          // the node's value of that row in per cent
};

// The colour of a cell: changed-and-kept or the state's colour, the error
// colour over it, then the percentage scale (not for grey cells).
QColor NetMapCellColor(const NetMapCell& cell, const NetMapLook& look);

// NetMapDataSel as the map uses it: a value above 47 counts as 0.
int EffectiveDataSel(uint32_t stored);

// The cell's text by display mode (0 decimal, 1 hexadecimal, 2 description);
// empty for an empty cell.
QString NetMapCellText(const NetMapCell& cell, uint32_t displayMode, const QString& description);

// The quick information on a node: title line and two label/value lines
// (one while a statistic is shown).
QString NetMapQuickInfo(int node, const S_NODE_STATE& state, const NodeFigures& figures, int dataSel);

}  // namespace vx::ui
