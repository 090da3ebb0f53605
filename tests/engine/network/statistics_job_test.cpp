// The periodic statistics job over several periods (throughput, load,
// per-cent figures) and the nodes going out when the network falls silent,
// from word arrays.
#include <algorithm>

#include "engine/decode/decoder_fixture.h"
#include "network/node_figures.h"
#include "network/node_tables.h"
#include "network/statistics_job.h"

namespace vx::test {
namespace {

std::vector<S_RAW_ELEMENT> Directed(uint8_t sid, uint8_t did, std::size_t bytes) {
  auto w = ShortPac(sid, did, std::vector<uint8_t>(bytes, 0x11));
  w.push_back(W(ELEM_ACK, did, 0x300));
  return w;
}

class StatisticsJobTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    g_Parameters.NetMapDataSel = 1;  // the net map shows a statistic: per-cent figures
    run.settings.captureFirstNodeItt = true;
  }
  void Rotation() { Feed({W(ELEM_ITT_FIRST_NODE, 5, 0x10)}); }
  void Job() {
    RunStatisticsJob();
    PublishRunNodeFigures(run);
  }
  uint64_t G(int row) const { return StatValue(g_StatGlobal[row]); }
  uint64_t N(int node, int row) const { return StatValue(g_StatNode[node][row]); }
};

TEST_F(StatisticsJobTest, ThroughputLoadAndPercentagesOverTwoPeriods) {
  // Period 1: four rotations; node 5 sends 10 bytes to node 7 and a
  // broadcast of 4 bytes.
  Rotation();
  Feed(Directed(5, 7, 10));
  Rotation();
  Feed(ShortPac(5, 0, std::vector<uint8_t>(4, 0x22)));
  Rotation();
  Rotation();
  Job();
  struct Row { int row; uint64_t value; };
  for (const Row r : {Row{GS_THR_DIR_ACTUAL, 10}, Row{GS_THR_DIR_AVG, 10}, Row{GS_THR_DIR_MAX, 10},
                      Row{GS_THR_BC_ACTUAL, 4}, Row{GS_THR_BC_AVG, 4}, Row{GS_THR_BC_MAX, 4}})
    EXPECT_EQ(G(r.row), r.value) << "global row " << r.row;
  EXPECT_EQ(N(5, NS_THR_DIR_ACTUAL_TX), 10u);
  EXPECT_EQ(N(7, NS_THR_DIR_ACTUAL_RX), 10u);
  EXPECT_EQ(N(5, NS_THR_BC_ACTUAL_TX), 4u);
  EXPECT_EQ(N(5, NS_LOAD_ACTUAL), 50'000u);  // packets in 2 of 4 rotations
  EXPECT_EQ(N(5, NS_LOAD_AVG), 50'000u);
  NodeFigures f = NodeFiguresSnapshot();
  EXPECT_EQ(f.percent[5][NS_TRAFFIC_DIR_TX], 100);
  EXPECT_EQ(f.percent[7][NS_TRAFFIC_DIR_RX], 100);
  EXPECT_EQ(f.rowMax[NS_TRAFFIC_DIR_TX], 10u);

  // Period 2: four rotations; node 5 sends 30 bytes, node 9 sends 20 bytes.
  Rotation();
  Feed(Directed(5, 7, 30));
  Rotation();
  Feed(Directed(9, 7, 20));
  Rotation();
  Rotation();
  Job();
  for (const Row r : {Row{GS_THR_DIR_ACTUAL, 50}, Row{GS_THR_DIR_AVG, 30}, Row{GS_THR_DIR_MAX, 50},
                      Row{GS_THR_BC_ACTUAL, 0}, Row{GS_THR_BC_AVG, 2}, Row{GS_THR_BC_MAX, 4}})
    EXPECT_EQ(G(r.row), r.value) << "global row " << r.row;
  EXPECT_EQ(N(5, NS_THR_DIR_ACTUAL_TX), 30u);
  EXPECT_EQ(N(5, NS_THR_DIR_AVG_TX), 20u);
  EXPECT_EQ(N(5, NS_THR_DIR_MAX_TX), 30u);
  EXPECT_EQ(N(7, NS_THR_DIR_AVG_RX), 30u);  // (10 + 50) / 2
  EXPECT_EQ(N(5, NS_LOAD_ACTUAL), 25'000u);
  EXPECT_EQ(N(5, NS_LOAD_AVG), 37'500u);    // 3 packets in 8 rotations
  EXPECT_EQ(N(5, NS_LOAD_PEAK), 50'000u);
  EXPECT_EQ(N(9, NS_LOAD_ACTUAL), 25'000u);
  EXPECT_EQ(N(9, NS_LOAD_AVG), 12'500u);
  // Node 5 sent 40 bytes in all, node 9 20: half of the largest.
  f = NodeFiguresSnapshot();
  EXPECT_EQ(f.percent[5][NS_TRAFFIC_DIR_TX], 100);
  EXPECT_EQ(f.percent[9][NS_TRAFFIC_DIR_TX], 50);
  EXPECT_EQ(f.percent[5][NS_THR_DIR_ACTUAL_TX], 100);
  EXPECT_EQ(f.percent[9][NS_THR_DIR_ACTUAL_TX], 66);
  EXPECT_EQ(f.rowMax[NS_TRAFFIC_DIR_TX], 40u);
}

TEST_F(StatisticsJobTest, LoadFollowsRotationsAndCarriesOverAPeriodWithout) {
  struct Period { int rotations; int packetsOf9; uint64_t actual, avg, peak; };
  const Period periods[] = {
      {2, 2, 100'000, 100'000, 100'000},
      {0, 1, 100'000, 100'000, 100'000},  // no rotation: nothing changes, the packet carries over
      {4, 0, 25'000, 50'000, 100'000},    // the carried packet in 4 rotations; 3 of 6 in all
      {4, 8, 100'000, 110'000, 100'000},  // two packets a rotation: actual capped, average not
  };
  Feed({W(ELEM_ITT, 5, 1)});  // synchronises the decoder
  for (const Period& p : periods) {
    for (int i = 0; i < p.packetsOf9; ++i) Feed(Directed(9, 7, 1));
    for (int i = 0; i < p.rotations; ++i) Rotation();
    Job();
    SCOPED_TRACE(p.rotations);
    EXPECT_EQ(N(9, NS_LOAD_ACTUAL), p.actual);
    EXPECT_EQ(N(9, NS_LOAD_AVG), p.avg);
    EXPECT_EQ(N(9, NS_LOAD_PEAK), p.peak);
  }
  EXPECT_EQ(N(5, NS_LOAD_ACTUAL), 0u);  // the node of the rotation starts sent nothing
}

TEST_F(StatisticsJobTest, AResetDuringARunRestartsTheAverageAndIsNotUndone) {
  SetStatisticsRunActive(true);
  Rotation();
  Feed(Directed(5, 7, 40));
  Job();
  EXPECT_EQ(G(GS_THR_DIR_AVG), 40u);
  RequestStatChange(StatRequest{StatRequest::Reset, StatTable::Global, 0, -1, 1});
  Feed({W(ELEM_ITT, 5, 1)});  // the fetch thread applies it before the word
  EXPECT_EQ(G(GS_THR_DIR_AVG), 0u);
  EXPECT_EQ(G(GS_ITT), 1u);
  Rotation();
  Feed(Directed(5, 7, 10));
  Job();
  EXPECT_EQ(G(GS_THR_DIR_AVG), 10u);  // the average starts again after the reset
  EXPECT_EQ(G(GS_THR_DIR_MAX), 10u);
}

TEST_F(StatisticsJobTest, AllNodesGoOutWhenTheNetworkFallsSilent) {
  Feed({W(ELEM_NODE_INTO_NET, 3, 1), W(ELEM_NODE_INTO_NET, 9, 2), W(ELEM_ITT_FIRST_NODE, 3, 3),
        W(ELEM_ITT, 9, 4), W(ELEM_ITT_FIRST_NODE, 3, 5)});
  ASSERT_EQ(g_nActiveNodes.load(), 2u);
  EXPECT_FALSE(run.allNodesOut);
  Feed({W(ELEM_NO_ACTIVITY, 0, 6)});
  EXPECT_TRUE(run.allNodesOut);
  EXPECT_EQ(g_nActiveNodes.load(), 0u);
  EXPECT_EQ(g_NetStatus.load(), 1u);
  EXPECT_EQ(out.LogsOfType(0x1000).size(), 1u);
  MarkAllNodesOut();  // the end of the block
  for (int n : {3, 9}) {
    EXPECT_EQ(g_NodeStatesLive[n].State, 0u) << n;
    EXPECT_EQ(g_NodeStatesLive[n].Changed, 1u) << n;
  }
  // Activity again: reported once, and the nodes come back into the network.
  Feed({W(ELEM_NO_ACTIVITY, 0, 7), W(ELEM_RECON, 0, 8), W(ELEM_NODE_INTO_NET, 3, 9)});
  EXPECT_EQ(out.LogsOfType(0x1000).size(), 1u);
  EXPECT_EQ(out.LogsOfType(0x2000).size(), 1u);
  EXPECT_EQ(g_NodeStatesLive[3].State, 3u);
  EXPECT_FALSE(run.allNodesOut);
}

}  // namespace
}  // namespace vx::test
