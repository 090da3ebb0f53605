// Statistics rows: counting by the decoder (single writer, the data fetch
// thread), the periodic statistics job, resets and lookups.
//
// Threads: Value and Mark are written only by the data fetch thread while a
// run is active; readers load them with StatValue (relaxed atomic loads).
// Resets and snapshots asked for by windows during a run are requests
// (RequestStatReset, RequestStatSnapshot) that the fetch thread applies
// between elements; while no run is active they are applied at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "network/stat_entry.h"

namespace vx {

enum GlobalStatRow : int {
  GS_ACK, GS_ACK_TIMEOUT, GS_ALERTBURST_ERROR, GS_AUTO_DISABLE, GS_AUTO_ENABLE, GS_CRC_ERROR,
  GS_DATALOST, GS_EXTIN_OPTO, GS_EXTIN_TTL, GS_FBE, GS_FBE_DID_ERROR, GS_FBE_SEQ_ERROR,
  GS_FBE_TIMEOUT, GS_ITT, GS_ITT_DID_ERROR, GS_ITT_FIRST_NODE, GS_ITT_TIMEOUT, GS_NAK,
  GS_NAK_TIMEOUT, GS_NODE_INTO_NET, GS_NO_ACTIVITY, GS_NODE_OUT_OF_NET, GS_PAC_DIRECTED,
  GS_PAC_LONG, GS_PAC_SHORT, GS_PAC_BROADCAST, GS_PAC_TIMEOUT, GS_PAC_INCOMPLETE, GS_RECON,
  GS_FPGA_ERROR, GS_UNKNOWN, GS_UNKNOWN_TIMEOUT, GS_TRAFFIC_DIRECTED, GS_TRAFFIC_BROADCAST,
  GS_THR_DIR_ACTUAL, GS_THR_DIR_AVG, GS_THR_DIR_MAX, GS_THR_BC_ACTUAL, GS_THR_BC_AVG,
  GS_THR_BC_MAX, GS_ITT_ROUNDTRIP, GS_ROUNDTRIP_MAX, GS_TRANSMISSION_ABORT,
};
static_assert(GS_TRANSMISSION_ABORT == kGlobalStatRows - 1);

enum NodeStatRow : int {
  NS_ACK_RX, NS_ACK_TX, NS_ACK_TIMEOUT_RX, NS_ACK_TIMEOUT_TX, NS_CRC_ERROR_RX, NS_CRC_ERROR_TX,
  NS_FBE_RX, NS_FBE_TX, NS_FBE_SEQ_ERROR, NS_FBE_TIMEOUT_RX, NS_FBE_TIMEOUT_TX, NS_ITT_RX,
  NS_ITT_TIMEOUT_RX, NS_LOAD_ACTUAL, NS_LOAD_AVG, NS_LOAD_PEAK, NS_NAK_RX, NS_NAK_TX,
  NS_NAK_TIMEOUT_RX, NS_NAK_TIMEOUT_TX, NS_NODE_INTO_NET, NS_NODE_OUT_OF_NET, NS_PAC_DIRECTED_RX,
  NS_PAC_DIRECTED_TX, NS_PAC_LONG_RX, NS_PAC_LONG_TX, NS_PAC_SHORT_RX, NS_PAC_SHORT_TX,
  NS_PAC_BROADCAST_TX, NS_PAC_TIMEOUT_RX, NS_PAC_TIMEOUT_TX, NS_PAC_INCOMPLETE_RX,
  NS_PAC_INCOMPLETE_TX, NS_TRAFFIC_DIR_RX, NS_TRAFFIC_DIR_TX, NS_TRAFFIC_BC_TX,
  NS_THR_DIR_ACTUAL_RX, NS_THR_DIR_AVG_RX, NS_THR_DIR_MAX_RX, NS_THR_DIR_ACTUAL_TX,
  NS_THR_DIR_AVG_TX, NS_THR_DIR_MAX_TX, NS_THR_BC_ACTUAL_TX, NS_THR_BC_AVG_TX, NS_THR_BC_MAX_TX,
  NS_TRANSMISSION_ABORT_RX, NS_TRANSMISSION_ABORT_TX,
};
static_assert(NS_TRANSMISSION_ABORT_TX == kNodeStatRows - 1);

// Relaxed atomic access to a row's counter.
inline uint64_t StatValue(const S_STAT_ENTRY& row) {
  return std::atomic_ref<const uint64_t>(row.Value).load(std::memory_order_relaxed);
}
inline void StatSet(S_STAT_ENTRY& row, uint64_t v) {
  std::atomic_ref<uint64_t>(row.Value).store(v, std::memory_order_relaxed);
}
inline void StatAdd(S_STAT_ENTRY& row, uint64_t n = 1) { StatSet(row, StatValue(row) + n); }
inline uint32_t StatMark(const S_STAT_ENTRY& row) {
  return std::atomic_ref<const uint32_t>(row.Mark).load(std::memory_order_relaxed);
}
inline void StatSetMark(S_STAT_ENTRY& row, uint32_t m) {
  std::atomic_ref<uint32_t>(row.Mark).store(m, std::memory_order_relaxed);
}
inline void CountGlobal(GlobalStatRow r, uint64_t n = 1) { StatAdd(g_StatGlobal[r], n); }
inline void CountNode(uint8_t node, NodeStatRow r, uint64_t n = 1) { StatAdd(g_StatNode[node][r], n); }

// Index of the first of the first count global rows named name exactly;
// count when none matches (count is limited to the table).
int FindGlobalStatItem(std::string_view name, int count);
// Index of the per-node row named name, kNodeStatRows when none.
int FindNodeStatItem(std::string_view name);

// Per-node row values in per cent of the row's largest value over nodes 1..255.
extern uint8_t g_NodeStatPercent[256][kNodeStatRows];

// Reset and snapshot requests of the windows.
enum class StatTable { Global, Node };
struct StatRequest {
  enum Kind { Reset, Snapshot } kind = Reset;
  StatTable table = StatTable::Global;
  int node = 0;   // Node table: the node ID
  int row = -1;   // -1 = every row of the table
  uint64_t seconds = 0;  // reset or snapshot time
};
void RequestStatChange(const StatRequest& request);
// Set while requests wait for the fetch thread (released by the requester).
extern std::atomic<bool> g_statRequestsWaiting;
void ApplyWaitingStatRequests();
// Fetch thread: applies the requests that came during the run.
inline void ApplyStatRequests() {
  if (g_statRequestsWaiting.load(std::memory_order_acquire)) ApplyWaitingStatRequests();
}
// The fetch thread runs: requests wait for it.
void SetStatisticsRunActive(bool active);

// Rotation measurement and the run's accumulators (data fetch thread).
struct StatRunAccumulators {
  uint64_t periodDirected = 0, periodBroadcast = 0;
  uint64_t nodeDirRx[256] = {}, nodeDirTx[256] = {}, nodeBcTx[256] = {};
  uint64_t sumDirected = 0, sumBroadcast = 0;
  uint32_t cntDirected = 0, cntBroadcast = 0;
  uint64_t nodeSumDirRx[256] = {}, nodeSumDirTx[256] = {}, nodeSumBcTx[256] = {};
  uint32_t nodeCntDirRx[256] = {}, nodeCntDirTx[256] = {}, nodeCntBcTx[256] = {};
  uint32_t periodRotations = 0;
  uint64_t totalRotations = 0;
  uint32_t nodePacsPeriod[256] = {};
  uint64_t nodePacsTotal[256] = {};
  uint64_t rowMax[kNodeStatRows] = {};
};
StatRunAccumulators& RunAccumulators();
void ResetRunAccumulators();

// The statistics job's parts (also run once more at a run's end).
void RunThroughputJob();
// The ITT roundtrip rows at a net-map build.
void InitRoundtripRows();

}  // namespace vx
