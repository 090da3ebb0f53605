// The node tables (live, previous, published), the status indicators and
// the node-table calls of the data fetch thread.
#include <cstring>
#include <mutex>

#include "core/host.h"
#include "core/run_state.h"
#include "network/node_state.h"
#include "network/node_tables.h"
#include "network/statistics.h"
#include "network/status_indicators.h"

NodeTable g_NodeStatesLive{};
NodeTable g_NodeStatesPrev{};

std::atomic<uint32_t> g_bTimeoutSeen{0};
std::atomic<uint32_t> g_bReconSeen{0};
std::atomic<uint32_t> g_bFpgaErrorSeen{0};
std::atomic<uint32_t> g_bDataOverflowSeen{0};

namespace vx {

namespace {
std::mutex g_publishedLock;
NodeTable g_published{};  // guarded by g_publishedLock
std::atomic<uint64_t> g_liveStateWrites{0};
}  // namespace

uint64_t LiveNodeStateWrites() { return g_liveStateWrites.load(std::memory_order_relaxed); }

void PublishNodeStates(const NodeTable& table) {
  std::lock_guard lock(g_publishedLock);
  g_published = table;
}

NodeTable NodeStatesSnapshot() {
  std::lock_guard lock(g_publishedLock);
  return g_published;
}

S_NODE_STATE PublishedNodeState(uint8_t node) {
  std::lock_guard lock(g_publishedLock);
  return g_published[node];
}

// A failed exchange loads the current status into s again, so the loop tests the fresh value. If
// another thread stores 1 in between, the loop ends and the 1 stays.
void SetNetStatusUnlessNoActivity(uint32_t value) {
  uint32_t s = g_NetStatus.load(std::memory_order_relaxed);
  while (s != 1 && !g_NetStatus.compare_exchange_weak(s, value, std::memory_order_relaxed)) {
  }
}

void ClearRunNodeTables() {
  PublishNodeStates(NodeTable{});
  g_NodeStatesLive = NodeTable{};
  g_NodeStatesPrev = NodeTable{};
  // Moves the count that tells the decoder to read the live states again; without it the decoder
  // could go on with states from before the clearing.
  g_liveStateWrites.fetch_add(1, std::memory_order_relaxed);
  ClearNodeFigures();
  ResetRunAccumulators();
  SetStatisticsRunActive(true);
}

void MarkAllNodesOut() {
  g_liveStateWrites.fetch_add(1, std::memory_order_relaxed);
  for (S_NODE_STATE& s : g_NodeStatesLive) {
    // Nodes that are already out keep their Changed value; only a real transition sets it.
    if (s.State != 0) {
      s.Changed = 1;
      s.State = 0;
    }
  }
  g_NodeStatesPrev = g_NodeStatesLive;
}

void PublishNodeTable(bool clearErrors) {
  // The flags are cleared in the live table itself, before the copy, so the published table goes
  // out with Changed 0 in every entry.
  for (S_NODE_STATE& s : g_NodeStatesLive) {
    if (clearErrors) s.Error = 0;
    s.Changed = 0;
  }
  PublishNodeStates(g_NodeStatesLive);
  PostToMainDlg(WM_NETMAP_UPDATE);
}

void CopyLiveNodesToPublished() {
  PublishNodeStates(g_NodeStatesLive);
  SetStatisticsRunActive(false);  // the run ends: window requests apply at once again
}

void LiveActiveNodes(uint8_t (&bitmap)[32]) {
  // Writes all 256 bits, set or cleared, so the caller's buffer needs no clearing first. Node 10
  // in state 3 sets bit 2 of byte 1.
  for (int n = 0; n < 256; ++n) {
    const uint32_t st = g_NodeStatesLive[n].State;
    if (st == 2 || st == 3) bitmap[n / 8] = static_cast<uint8_t>(bitmap[n / 8] | (1u << (n % 8)));
    else bitmap[n / 8] = static_cast<uint8_t>(bitmap[n / 8] & ~(1u << (n % 8)));
  }
}

void SetLiveNodesFromBitmap(const uint8_t (&bitmap)[32], uint64_t since) {
  g_liveStateWrites.fetch_add(1, std::memory_order_relaxed);
  // Entry 0 is left as it was. With bitmap[1] = 0x04, node 10 gets state 3 and nodes 8, 9 and 11
  // to 15 get 0.
  for (int n = 1; n < 256; ++n) {
    S_NODE_STATE& s = g_NodeStatesLive[n];
    s.State = (bitmap[n / 8] >> (n % 8)) & 1 ? 3 : 0;
    s.Since = since;
    s.Changed = 1;
  }
}

}  // namespace vx
