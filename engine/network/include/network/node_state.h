// The state of every node ID: the decoder's live table, its previous
// snapshot, and the published copy that the net map, the record file and
// the main window read.
//
// Threads: the live and previous tables belong to the data fetch thread.
// The published table is replaced as a whole under a short lock; readers
// take copies (NodeStatesSnapshot).
#pragma once

#include <array>
#include <cstdint>

struct S_NODE_STATE {
  uint32_t State;      // 0 out of the network, 2 reconfiguring, 3 active
  uint32_t LastState;
  uint32_t Changed;    // changed during the current block
  uint64_t Since;      // ticks of the last change of State
  uint32_t Error;      // an error involved the node, until errors are reset
};
static_assert(sizeof(S_NODE_STATE) == 32);

using NodeTable = std::array<S_NODE_STATE, 256>;

extern NodeTable g_NodeStatesLive;
extern NodeTable g_NodeStatesPrev;

namespace vx {

// The published table: replaced whole, read as a copy.
void PublishNodeStates(const NodeTable& table);
NodeTable NodeStatesSnapshot();
// One node's row of the published table.
S_NODE_STATE PublishedNodeState(uint8_t node);

}  // namespace vx
