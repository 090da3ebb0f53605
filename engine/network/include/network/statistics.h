// Statistics rows: counting by the decoder (single writer, the data fetch
// thread), the periodic statistics job, resets and lookups.
//
// Threads: Value and Mark are written only by the data fetch thread while a
// run is active; readers load them with StatValue (relaxed atomic loads).
// Resets and snapshots asked for by windows during a run are requests
// (RequestStatChange) that the fetch thread applies between elements; while
// no run is active they are applied at once. A reset also clears some of the
// windows' working fields, so the windows read and write those fields with
// StatLoad and StatStore.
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
// Relaxed atomic access to any 64-bit field of a row (the windows' fields).
inline uint64_t StatLoad(const uint64_t& field) {
  return std::atomic_ref<const uint64_t>(field).load(std::memory_order_relaxed);
}
inline void StatStore(uint64_t& field, uint64_t v) {
  std::atomic_ref<uint64_t>(field).store(v, std::memory_order_relaxed);
}
inline void CountGlobal(GlobalStatRow r, uint64_t n = 1) { StatAdd(g_StatGlobal[r], n); }
inline void CountNode(uint8_t node, NodeStatRow r, uint64_t n = 1) { StatAdd(g_StatNode[node][r], n); }

// Index of the first of the first count global rows named name exactly;
// count when none matches (count is limited to the table).
int FindGlobalStatItem(std::string_view name, int count);
// Index of the per-node row named name, kNodeStatRows when none.
int FindNodeStatItem(std::string_view name);

// The statistics reset: clears the published node table and every row of
// both tables (counters, snapshots, the windows' working fields, marks; the
// node rows get the time base in seconds as reset time), then marks with 3
// the rows whose events the capture settings leave out (online IttAlwaysOn
// and IttFirstNodeAlwaysOn, in a replay the file's capture flags).
// Locks: the published node table's lock, and online ParamsMutex, each
// briefly; never called while ParamsMutex is held. Threads: the GUI thread
// while no run is active (mode changes), the data fetch thread at its start.
void ResetStatistics();

// Clears the published node table; every row gets ResetTime := ticks in
// whole seconds and ResetFlag := 1.
// Locks: the published node table's lock, briefly. Threads: as ResetStatistics.
void ResetStatisticsTimes(uint64_t ticks);

// UpdateNodePercentages and the per-cent table: network/node_figures.h.

// Reset and snapshot requests of the windows.
enum class StatTable { Global, Node };
struct StatRequest {
  // Reset: a statistics view's reset of rows: Value, Snapshot, SnapshotTime
  //   and FirstTime := 0, ResetTime := seconds, ResetFlag := 1, and Mark := 0
  //   unless it is 3 (a row that the capture settings leave incomplete keeps
  //   its mark). Shown, Difference and LastTime stay.
  // ResetFully: the reset of all nodes for a node whose statistics window is
  //   not open: as Reset, and also Difference and LastTime := 0 and the mark
  //   cleared whatever it is, 3 included.
  // Snapshot: Snapshot := Value, SnapshotTime := seconds (the view clears its
  //   own fields).
  enum Kind { Reset, Snapshot, ResetFully } kind = Reset;
  StatTable table = StatTable::Global;
  int node = 0;   // Node table: the node ID
  int row = -1;   // one row, or -1: the rows of rowMask
  uint64_t seconds = 0;  // reset or snapshot time
  uint64_t rowMask = ~uint64_t{0};  // with row -1: bit i selects row i
};
// Applied at once while no run is active, else by the data fetch thread
// before its next element word (never undone by the run).
// Locks: the request list's lock, briefly. Threads: the GUI thread.
void RequestStatChange(const StatRequest& request);

// Changes with every ResetStatistics and ResetStatisticsTimes (the connect,
// mode changes, the start of every run): a view that sees a new value
// redraws in full.
uint64_t StatisticsResetGeneration();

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
};
StatRunAccumulators& RunAccumulators();
void ResetRunAccumulators();

// The statistics job's throughput and load part (the node figures are
// published after it).
void RunThroughputJob();
// The ITT roundtrip rows at a net-map build.
void InitRoundtripRows();

}  // namespace vx
