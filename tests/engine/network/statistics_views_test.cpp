// What the statistics views use: reset requests with the mark rule, the
// reset generation, and the net map's figures read as one snapshot while
// the data fetch thread publishes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "acquisition/data_fetch.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "core/run_state.h"
#include "network/node_figures.h"
#include "network/statistics.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// Restores the rows a test changes.
class SavedRows {
 public:
  SavedRows() { std::copy(&g_StatNode[0][0], &g_StatNode[0][0] + 256 * kNodeStatRows, &saved_[0][0]); }
  ~SavedRows() { std::copy(&saved_[0][0], &saved_[0][0] + 256 * kNodeStatRows, &g_StatNode[0][0]); }

 private:
  S_STAT_ENTRY saved_[256][kNodeStatRows];
};

void Fill(S_STAT_ENTRY& row, uint32_t mark) {
  row.Value = 5;
  row.Shown = 5;
  row.Snapshot = 2;
  row.Difference = 3;
  row.SnapshotTime = 9;
  row.FirstTime = 8;
  row.LastTime = 7;
  row.ResetTime = 1;
  row.Mark = mark;
}

TEST(StatisticsReset, AViewResetKeepsMarkThreeAndTheAllNodeResetClearsIt) {
  ASSERT_FALSE(DataFetchActive());  // requests apply at once
  auto saved = std::make_unique<SavedRows>();
  struct Case { StatRequest::Kind kind; uint32_t before, after; };
  const Case cases[] = {
      {StatRequest::Reset, 0, 0},      {StatRequest::Reset, 1, 0},      {StatRequest::Reset, 2, 0},
      {StatRequest::Reset, 3, 3},      {StatRequest::Reset, 4, 0},      {StatRequest::ResetFully, 1, 0},
      {StatRequest::ResetFully, 2, 0}, {StatRequest::ResetFully, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", mark " << c.before);
    S_STAT_ENTRY& row = g_StatNode[7][NS_ITT_RX];
    Fill(row, c.before);
    RequestStatChange(StatRequest{c.kind, StatTable::Node, 7, NS_ITT_RX, 1234});
    const bool fully = c.kind == StatRequest::ResetFully;
    EXPECT_EQ(row.Mark, c.after);
    EXPECT_EQ(row.Value, 0u);
    EXPECT_EQ(row.Snapshot, 0u);
    EXPECT_EQ(row.SnapshotTime, 0u);
    EXPECT_EQ(row.FirstTime, 0u);
    EXPECT_EQ(row.ResetTime, 1234u);
    EXPECT_EQ(row.Difference, fully ? 0u : 3u);  // the view's own fields stay on a view reset
    EXPECT_EQ(row.LastTime, fully ? 0u : 7u);
    EXPECT_EQ(row.Shown, 5u);
  }

  // A flagged reset: only the rows of the mask.
  for (int i = 0; i < kNodeStatRows; ++i) Fill(g_StatNode[9][i], 2);
  RequestStatChange(StatRequest{StatRequest::Reset, StatTable::Node, 9, -1, 55,
                                (uint64_t{1} << NS_ACK_RX) | (uint64_t{1} << NS_LOAD_AVG)});
  for (int i = 0; i < kNodeStatRows; ++i) {
    const bool flagged = i == NS_ACK_RX || i == NS_LOAD_AVG;
    EXPECT_EQ(g_StatNode[9][i].Value, flagged ? 0u : 5u) << i;
    EXPECT_EQ(g_StatNode[9][i].Mark, flagged ? 0u : 2u) << i;
  }
}

TEST(StatisticsReset, EveryStatisticsResetChangesTheGeneration) {
  const uint64_t g0 = StatisticsResetGeneration();
  ResetStatisticsTimes(1000 * kTicksPerSecond);
  const uint64_t g1 = StatisticsResetGeneration();
  EXPECT_NE(g1, g0);
  ResetStatistics();
  EXPECT_NE(StatisticsResetGeneration(), g1);
}

TEST(NodeFigures, AWindowRecomputesThePercentagesWhenTheNetMapShowsAStatistic) {
  ASSERT_FALSE(DataFetchActive());
  RecordingHost host;
  SetHost(&host);
  auto saved = std::make_unique<SavedRows>();
  for (auto& node : g_StatNode) node[NS_ACK_RX].Value = 0;
  g_StatNode[3][NS_ACK_RX].Value = 40;
  g_StatNode[4][NS_ACK_RX].Value = 10;
  g_StatNode[0][NS_ACK_RX].Value = 999;  // node 0 is not on the net map
  {
    ParamsWriteLock write;
    g_Parameters.NetMapDataSel = 0;
  }
  UpdateNodePercentages();
  EXPECT_EQ(host.CountPosts(WM_NETMAP_UPDATE), 0u);  // no statistic shown: nothing to do
  {
    ParamsWriteLock write;
    g_Parameters.NetMapDataSel = NS_ACK_RX + 1;
  }
  UpdateNodePercentages();
  const NodeFigures f = NodeFiguresSnapshot();
  EXPECT_EQ(f.rowMax[NS_ACK_RX], 40u);
  EXPECT_EQ(f.percent[3][NS_ACK_RX], 100);
  EXPECT_EQ(f.percent[4][NS_ACK_RX], 25);
  EXPECT_EQ(host.CountPosts(WM_NETMAP_UPDATE), 1u);
  {
    ParamsWriteLock write;
    g_Parameters.NetMapDataSel = 0;
  }
  SetHost(nullptr);
}

// Endless traffic: ITTs to nodes 1 to 8 (node n gets n of them) and enough
// wraps that the statistics job runs about every block.
class TrafficSource : public BlockSource {
 public:
  TrafficSource() {
    std::size_t i = 0;
    uint16_t tick = 0;
    for (uint8_t n = 1; n <= 8; ++n)
      for (uint8_t k = 0; k < n; ++k) WriteRawElement(&block_.Payload[4 * i++], {ELEM_ITT, n, tick += 7});
    while (i < 256) WriteRawElement(&block_.Payload[4 * i++], {ELEM_TIME_WRAP, 0, 0});
    block_.Length = 1024;
  }
  bool Fetch(S_DRV_DATA_BLOCK& block) override {
    block = block_;
    return true;
  }

 private:
  S_DRV_DATA_BLOCK block_;
};

TEST(NodeFigures, SnapshotsReadWhileTheFetchThreadPublishesAreWhole) {
  RecordingHost host;
  SetHost(&host);
  SetDefaultParameters(g_Parameters);
  g_Parameters.RealtimeReplay = 0;
  g_Parameters.LogActive = 0;
  g_Parameters.NetMapDataSel = 1;  // the net map shows a statistic
  g_TimeBase.store(1000 * kTicksPerSecond);
  g_ConnectState.store(RUN_SIMULATION);
  TrafficSource source;
  ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}, &source));

  // A whole snapshot: every row's largest share is 100 % (or the row is 0
  // everywhere), and it agrees with the row maximum.
  std::atomic<int> torn{0}, changes{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    uint64_t lastMax = 0;
    while (!stop.load()) {
      const NodeFigures f = NodeFiguresSnapshot();
      for (int k = 0; k < kNodeStatRows; ++k) {
        uint8_t top = 0;
        for (int n = 1; n < 256; ++n) top = std::max(top, f.percent[n][k]);
        if ((f.rowMax[k] != 0) != (top == 100)) ++torn;
      }
      const uint64_t m = f.rowMax[NS_ITT_RX];
      if (m != lastMax) {
        if (f.percent[8][NS_ITT_RX] != 100 || f.percent[4][NS_ITT_RX] != 50) ++torn;
        lastMax = m;
        ++changes;
      }
    }
  });
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (changes.load() < 20 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  const NodeFigures during = NodeFiguresSnapshot();
  stop.store(true);
  reader.join();
  RequestDataFetchStop();
  EXPECT_TRUE(WaitDataFetchFinished(10s));
  JoinDataFetchThread();
  SetHost(nullptr);
  SetDefaultParameters(g_Parameters);
  g_ConnectState.store(RUN_IDLE);

  EXPECT_GE(changes.load(), 20);
  EXPECT_EQ(torn.load(), 0);
  EXPECT_NE(during.ittDiff[1], 0u);  // token hold times are published with them
  EXPECT_EQ(during.ittDiff[0], 0u);
}

}  // namespace
}  // namespace vx
