// The net map's figures of the nodes, published as one snapshot: every
// per-node statistics row in per cent of its largest value over nodes
// 1..255 (g_NodeStatPercent), the 47 row maxima, and each node's token hold
// time (g_NodeIttDiff, the ITT time difference to the preceding node).
//
// Threads: the data fetch thread publishes them with its statistics job
// (about once a second) and at the run's end, and clears them at the run's
// start; a window may recompute the percentages (UpdateNodePercentages).
// Readers on any thread take a copy (NodeFiguresSnapshot). The figures' own
// lock is held only to copy them in or out.
#pragma once

#include <array>
#include <cstdint>

#include "network/stat_entry.h"

namespace vx {

struct NodeFigures {
  // [node][per-node row]: the node's value in per cent of the row's largest
  // value over nodes 1..255; 0 while the row is 0 everywhere.
  std::array<std::array<uint8_t, kNodeStatRows>, 256> percent{};
  std::array<uint64_t, kNodeStatRows> rowMax{};
  std::array<uint32_t, 256> ittDiff{};  // ticks of 50 ns
};

// A copy of the last published figures.
// Locks: the figures' lock, briefly. Any thread.
NodeFigures NodeFiguresSnapshot();

// While the net map shows a statistic (NetMapDataSel not 0): the per-cent
// table and the row maxima from the counters as they are now, published
// with the token hold times last published; then WM_NETMAP_UPDATE is
// posted. With NetMapDataSel 0 nothing happens.
// Locks: ParamsMutex briefly (NetMapDataSel), then the figures' lock
// briefly; never called while ParamsMutex is held. Threads: the GUI thread
// (the net map's statistic selection). The data fetch thread publishes its
// figures through its own call inside the block's section.
void UpdateNodePercentages();

}  // namespace vx
