// Statistics: lookups, resets and snapshots, and the periodic job
// (throughput, load, per-cent figures).
#include "core/element_stream.h"
#include "core/run_basis.h"
#include "network/statistics.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "network/node_state.h"
#include "network/statistics_job.h"

namespace vx {

namespace {

// Carries the byte and packet counts of the current period, and the running sums behind the
// averages, from one job to the next. It has no lock, and RunAccumulators hands out a reference to
// it.
StatRunAccumulators g_acc;

// Stores one field atomically, so a reader that also loads atomically gets the old or the new
// value and no mixture. Relaxed order promises nothing between fields: a reader may see a new
// Value beside an old ResetTime. Both arguments deduce T, so a literal must have the field's exact
// type, as in uint64_t{0} or 1u.
template <typename T>
void Put(T& field, T v) {
  std::atomic_ref<T>(field).store(v, std::memory_order_relaxed);
}

// Leaves Mark, Shown, Difference, FirstTime and LastTime alone; callers that want them cleared do
// so themselves.
void ResetRow(S_STAT_ENTRY& row, uint64_t seconds) {
  Put(row.Value, uint64_t{0});
  Put(row.Snapshot, uint64_t{0});
  Put(row.ResetTime, seconds);
  Put(row.SnapshotTime, uint64_t{0});
  Put(row.ResetFlag, 1u);
}

// A reset asked for by a view (the mark rule: 3 stays unless fully).
void ResetRequestedRow(S_STAT_ENTRY& row, uint64_t seconds, bool fully) {
  ResetRow(row, seconds);
  Put(row.FirstTime, uint64_t{0});
  if (fully) {
    Put(row.Difference, uint64_t{0});
    Put(row.LastTime, uint64_t{0});
  }
  if (fully || StatMark(row) != 3) StatSetMark(row, 0);
}

void SnapshotRow(S_STAT_ENTRY& row, uint64_t seconds) {
  Put(row.Snapshot, StatValue(row));
  Put(row.SnapshotTime, seconds);
}

static_assert(kGlobalStatRows <= 64 && kNodeStatRows <= 64, "a request's row mask holds every row");

// A negative row means all rows whose bit is set in rowMask: row -1 with mask 5 changes rows 0 and
// 2. A row of 0 or more names that row alone, and the mask is ignored. Requests for a node outside
// 0..255 or a row past the table are dropped.
void Apply(const StatRequest& r) {
  S_STAT_ENTRY* rows = nullptr;
  int count = 0;
  if (r.table == StatTable::Global) {
    rows = g_StatGlobal;
    count = kGlobalStatRows;
  } else if (r.node >= 0 && r.node < 256) {
    rows = g_StatNode[r.node];
    count = kNodeStatRows;
  }
  if (!rows || r.row >= count) return;
  const int first = r.row < 0 ? 0 : r.row;
  const int last = r.row < 0 ? count : r.row + 1;
  for (int i = first; i < last; ++i) {
    if (r.row < 0 && ((r.rowMask >> i) & 1) == 0) continue;
    if (r.kind == StatRequest::Snapshot) SnapshotRow(rows[i], r.seconds);
    else ResetRequestedRow(rows[i], r.seconds, r.kind == StatRequest::ResetFully);
  }
}

std::mutex g_requestLock;
std::vector<StatRequest> g_requests;  // guarded by g_requestLock
bool g_runActive = false;             // guarded by g_requestLock

}  // namespace

std::atomic<bool> g_statRequestsWaiting{false};

namespace {
std::atomic<uint64_t> g_resetGeneration{0};
}  // namespace

// Grows by one at the end of ResetStatistics and ResetStatisticsTimes, but not for requests on
// single rows. The acquire load pairs with that increment: whoever sees the new number also sees
// the row writes made before it.
uint64_t StatisticsResetGeneration() { return g_resetGeneration.load(std::memory_order_acquire); }

// Returns the clamped count when the name is not found, so compare the result with that and not
// with the argument: a count of 500 reports a miss as kGlobalStatRows.
int FindGlobalStatItem(std::string_view name, int count) {
  count = std::clamp(count, 0, kGlobalStatRows);
  for (int i = 0; i < count; ++i)
    if (name == std::string_view(g_StatGlobal[i].Name)) return i;
  return count;
}

// The template stands for every node, because all node tables are copies of it. A result of
// kNodeStatRows means not found and must not be used as an index.
int FindNodeStatItem(std::string_view name) {
  for (int i = 0; i < kNodeStatRows; ++i)
    if (name == std::string_view(g_StatNodeTemplate[i].Name)) return i;
  return kNodeStatRows;
}

// Outside a run the change is made at once on the caller's thread; during a run it is queued. Test
// and action share one lock, so a run cannot start or end between them.
void RequestStatChange(const StatRequest& request) {
  std::lock_guard lock(g_requestLock);
  if (!g_runActive) {
    Apply(request);
    return;
  }
  g_requests.push_back(request);
  g_statRequestsWaiting.store(true, std::memory_order_release);
}

void ApplyWaitingStatRequests() {
  std::lock_guard lock(g_requestLock);
  // Order matters: a snapshot followed by a reset leaves Snapshot 0, the reverse leaves the value
  // after the reset.
  for (const StatRequest& r : g_requests) Apply(r);
  g_requests.clear();
  g_statRequestsWaiting.store(false, std::memory_order_release);
}

void SetStatisticsRunActive(bool active) {
  {
    // This lock ends with the inner block because applying the queue takes g_requestLock again,
    // and a std::mutex cannot be locked twice by one thread.
    std::lock_guard lock(g_requestLock);
    g_runActive = active;
  }
  if (!active) {
    g_statRequestsWaiting.store(true);
    ApplyStatRequests();
  }
}

StatRunAccumulators& RunAccumulators() { return g_acc; }
void ResetRunAccumulators() { g_acc = StatRunAccumulators{}; }

// Clears the published node table and every row; rows whose events the
// capture settings leave out get mark 3. Takes ParamsMutex for the online
// capture settings: not called inside the block's section.
void ResetStatistics() {
  PublishNodeStates(NodeTable{});
  const uint64_t seconds = TicksToSeconds(g_TimeBase.load());
  for (auto& row : g_StatGlobal) {
    ResetRow(row, 0);
    Put(row.Shown, uint64_t{0});
    Put(row.Difference, uint64_t{0});
    Put(row.FirstTime, uint64_t{0});
    Put(row.LastTime, uint64_t{0});
    Put(row.Mark, 0u);
  }
  for (auto& node : g_StatNode) {
    for (auto& row : node) {
      ResetRow(row, seconds);
      Put(row.Shown, uint64_t{0});
      Put(row.Difference, uint64_t{0});
      Put(row.FirstTime, uint64_t{0});
      Put(row.LastTime, uint64_t{0});
      Put(row.Mark, 0u);
    }
  }
  // Stay true when the state is neither online nor simulation, so no row gets mark 3 then.
  bool allItt = true, firstNodeItt = true;
  const uint32_t state = g_ConnectState.load();
  if (state == RUN_ONLINE) {
    std::lock_guard lock(ParamsMutex());
    allItt = g_Parameters.IttAlwaysOn != 0;
    firstNodeItt = g_Parameters.IttFirstNodeAlwaysOn != 0;
  } else if (state == RUN_SIMULATION) {
    const DecodingSettings s = ReplayDecodingSettings();
    allItt = s.captureAllItt;
    firstNodeItt = s.captureFirstNodeItt;
  }
  // The marks have to follow the loops above, which set every Mark to 0.
  if (!allItt) {
    Put(g_StatGlobal[GS_ITT].Mark, 3u);
    for (auto& node : g_StatNode) Put(node[NS_ITT_RX].Mark, 3u);
  }
  if (!firstNodeItt) {
    Put(g_StatGlobal[GS_ITT_FIRST_NODE].Mark, 3u);
    Put(g_StatGlobal[GS_ROUNDTRIP_MAX].Mark, 3u);
    for (auto& node : g_StatNode) {
      Put(node[NS_LOAD_ACTUAL].Mark, 3u);
      Put(node[NS_LOAD_AVG].Mark, 3u);
      Put(node[NS_LOAD_PEAK].Mark, 3u);
    }
  }
  g_resetGeneration.fetch_add(1, std::memory_order_acq_rel);
}

// Seconds are 64-bit: no overflow in 2038.
void ResetStatisticsTimes(uint64_t ticks) {
  PublishNodeStates(NodeTable{});
  const uint64_t seconds = TicksToSeconds(ticks);
  // Only the reset time and flag change here; counters, snapshots and marks keep their values.
  for (auto& row : g_StatGlobal) {
    Put(row.ResetTime, seconds);
    Put(row.ResetFlag, 1u);
  }
  for (auto& node : g_StatNode) {
    for (auto& row : node) {
      Put(row.ResetTime, seconds);
      Put(row.ResetFlag, 1u);
    }
  }
  g_resetGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void InitRoundtripRows() {
  StatSet(g_StatGlobal[GS_ITT_ROUNDTRIP], 0xFFFFFFFFu);
  StatSet(g_StatGlobal[GS_ROUNDTRIP_MAX], 0);
}

namespace {

// One throughput series: actual, average and maximum rows.
void Throughput(S_STAT_ENTRY* rows, int actual, int avg, int max, uint64_t period, uint64_t& sum,
                uint32_t& count) {
  // Counting first makes the divisor at least 1, and stopping at the maximum keeps it from
  // wrapping to 0. Periods of 100, 300 and 200 leave actual 200, average 600 / 3 = 200 and maximum
  // 300.
  if (count < 0xFFFFFFFFu) ++count;
  StatSet(rows[actual], period);
  sum += period;
  StatSet(rows[avg], sum / count);
  if (period > StatValue(rows[max])) StatSet(rows[max], period);
}

}  // namespace

void RunThroughputJob() {
  StatRunAccumulators& a = g_acc;
  // A row reset by the user restarts its average.
  if (StatValue(g_StatGlobal[GS_THR_DIR_AVG]) == 0) { a.sumDirected = 0; a.cntDirected = 0; }
  // An average of 0 also arises without traffic, so idle periods at the start do not count: 0, 0,
  // 600 gives an average of 600, not 200. The test must come before Throughput writes the rows.
  if (StatValue(g_StatGlobal[GS_THR_BC_AVG]) == 0) { a.sumBroadcast = 0; a.cntBroadcast = 0; }
  for (int n = 1; n < 256; ++n) {
    if (StatValue(g_StatNode[n][NS_THR_DIR_AVG_RX]) == 0) { a.nodeSumDirRx[n] = 0; a.nodeCntDirRx[n] = 0; }
    if (StatValue(g_StatNode[n][NS_THR_DIR_AVG_TX]) == 0) { a.nodeSumDirTx[n] = 0; a.nodeCntDirTx[n] = 0; }
    if (StatValue(g_StatNode[n][NS_THR_BC_AVG_TX]) == 0) { a.nodeSumBcTx[n] = 0; a.nodeCntBcTx[n] = 0; }
  }
  Throughput(g_StatGlobal, GS_THR_DIR_ACTUAL, GS_THR_DIR_AVG, GS_THR_DIR_MAX, a.periodDirected, a.sumDirected,
             a.cntDirected);
  Throughput(g_StatGlobal, GS_THR_BC_ACTUAL, GS_THR_BC_AVG, GS_THR_BC_MAX, a.periodBroadcast, a.sumBroadcast,
             a.cntBroadcast);
  for (int n = 1; n < 256; ++n) {
    Throughput(g_StatNode[n], NS_THR_DIR_ACTUAL_RX, NS_THR_DIR_AVG_RX, NS_THR_DIR_MAX_RX, a.nodeDirRx[n],
               a.nodeSumDirRx[n], a.nodeCntDirRx[n]);
    Throughput(g_StatNode[n], NS_THR_DIR_ACTUAL_TX, NS_THR_DIR_AVG_TX, NS_THR_DIR_MAX_TX, a.nodeDirTx[n],
               a.nodeSumDirTx[n], a.nodeCntDirTx[n]);
    Throughput(g_StatNode[n], NS_THR_BC_ACTUAL_TX, NS_THR_BC_AVG_TX, NS_THR_BC_MAX_TX, a.nodeBcTx[n],
               a.nodeSumBcTx[n], a.nodeCntBcTx[n]);
  }
  UpdateNodeLoad();
  // Cleared only after every series has used them; the next period counts from 0.
  a.periodDirected = 0;
  a.periodBroadcast = 0;
  std::fill(std::begin(a.nodeDirRx), std::end(a.nodeDirRx), 0);
  std::fill(std::begin(a.nodeDirTx), std::end(a.nodeDirTx), 0);
  std::fill(std::begin(a.nodeBcTx), std::end(a.nodeBcTx), 0);
}

void RunStatisticsJob() { RunThroughputJob(); }

// Load: the share of token rotations in which a node sent a packet, in
// thousandths of a per cent, with 64-bit products.
void UpdateNodeLoad() {
  StatRunAccumulators& a = g_acc;
  // Without a rotation there is nothing to divide by. The rows keep their last figures, and the
  // packets counted so far go into the next period that has rotations.
  if (a.periodRotations == 0) return;
  a.totalRotations += a.periodRotations;
  for (int n = 1; n < 256; ++n) {
    S_STAT_ENTRY* rows = g_StatNode[n];
    // 5 packets in 40 rotations give 12500, or 12.5 per cent. More packets than rotations, such as
    // 41 in 40, would give 102500 and are capped at 100000.
    const uint64_t actual = std::min<uint64_t>(uint64_t{a.nodePacsPeriod[n]} * 100'000u / a.periodRotations, 100'000u);
    StatSet(rows[NS_LOAD_ACTUAL], actual);
    if (actual > StatValue(rows[NS_LOAD_PEAK])) StatSet(rows[NS_LOAD_PEAK], actual);
    a.nodePacsTotal[n] += a.nodePacsPeriod[n];
    // Weighted by rotations, not a mean of the period loads: 5 of 40 and then 0 of 60 gives 5 of
    // 100, or 5000. The product can outgrow 64 bits in principle, hence the wider type.
    const unsigned __int128 avg = static_cast<unsigned __int128>(a.nodePacsTotal[n]) * 100'000u / a.totalRotations;
    StatSet(rows[NS_LOAD_AVG], static_cast<uint64_t>(std::min<unsigned __int128>(avg, UINT64_MAX)));
    a.nodePacsPeriod[n] = 0;
  }
  // Not before the loop ends, since every node divides by it.
  a.periodRotations = 0;
}

}  // namespace vx
