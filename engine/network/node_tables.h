// Engine-private: not on the include path of the windows.
// The node tables and net-map figures of a run (public: UpdateNodePercentages
// in network/node_figures.h).
//
// Thread: the data fetch thread, inside the block's section (or holding
// ParamsMutex).
#pragma once

#include <array>
#include <cstdint>

namespace vx {

void ClearRunNodeTables();               // live, previous and published tables, node figures
void MarkAllNodesOut();                  // every live node out, previous = live
void PublishNodeTable(bool clearErrors); // clears Changed, copies live to published, posts
void CopyLiveNodesToPublished();
// Active (state 2 or 3) live nodes as a bitmap, bit n mod 8 of byte n / 8.
void LiveActiveNodes(uint8_t (&bitmap)[32]);
// A replay that starts at a replay point: nodes 1..255 state 3 where the
// bitmap has them, else 0, since the point's time.
void SetLiveNodesFromBitmap(const uint8_t (&bitmap)[32], uint64_t since);
// Counts the writes of live node states made outside the decoder (the three
// calls above and the clearing of the tables): the decoder reads the live
// states again when it changed. Data fetch thread.
uint64_t LiveNodeStateWrites();

// The net map's figures, published as one snapshot: the per-cent table and
// row maxima when percentages is set (the net map shows a statistic; the
// window is then told), and the token hold times when given.
void PublishNodeFigures(bool percentages, const std::array<uint32_t, 256>* ittDiffs);
void ClearNodeFigures();

}  // namespace vx
