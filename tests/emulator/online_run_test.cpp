// Online runs of the whole engine against the emulated adapter: the built-in
// network decoded without stream errors, the net map and the statistics marks
// of the default settings, a node leaving and coming back, and the bit-rate
// check with its questions.
#include <algorithm>

#include "emulator/online_fixture.h"
#include "emulator/packet_check.h"
#include "network/node_state.h"
#include "network/statistics.h"
#include "network/status_indicators.h"

namespace vx::emu::test {
namespace {

bool IsDefaultNode(int n) {
  const auto nodes = DefaultScenario().nodes;
  return std::find(nodes.begin(), nodes.end(), n) != nodes.end();
}

TEST_F(OnlineRunTest, TheDefaultStreamDecodesWithoutFpgaOrCrcErrorsAndEveryNodeIsSeen) {
  Scenario quiet = DefaultScenario();
  quiet.errors = {};
  for (const Scenario& s : {quiet, DefaultScenario()}) {
    SetUp();
    g_Parameters.IttAlwaysOn = 1;  // every token pass reported
    g_Parameters.IttFirstNodeAlwaysOn = 1;
    WatchingSource source;
    source.keepWords = true;
    Connect(s, false, &source);
    ASSERT_TRUE(RunFor(3000));  // about ten seconds of the network
    Stop();
    const Packets packets(source.words);
    SCOPED_TRACE(s.errors.crc);
    EXPECT_GT(packets.good, 1000u);
    EXPECT_EQ(StatValue(g_StatGlobal[GS_FPGA_ERROR]), 0u);
    EXPECT_EQ(StatValue(g_StatGlobal[GS_DATALOST]), 0u);
    // Only the checksums the network spoilt are errors.
    EXPECT_EQ(StatValue(g_StatGlobal[GS_CRC_ERROR]), packets.bad);
    if (s.errors.crc == 0) {
      EXPECT_EQ(packets.bad, 0u);
    }
    for (int n = 1; n < 256; ++n) {
      if (IsDefaultNode(n)) {
        EXPECT_GT(StatValue(g_StatNode[n][NS_ITT_RX]), 100u) << n;
        EXPECT_GT(StatValue(g_StatNode[n][NS_PAC_DIRECTED_TX]), 0u) << n;
      } else {
        EXPECT_EQ(StatValue(g_StatNode[n][NS_ITT_RX]), 0u) << n;
      }
    }
    DrvClose();
  }
}

TEST_F(OnlineRunTest, DefaultSettingsBuildTheNetMapAndMarkTheRowsTheyLeaveIncomplete) {
  ASSERT_EQ(g_Parameters.IttAlwaysOn, 0u);
  ASSERT_EQ(g_Parameters.IttFirstNodeAlwaysOn, 0u);
  Connect(DefaultScenario());
  ASSERT_TRUE(RunFor(1000));
  // Looked at while the run goes on: the published table has every default
  // node active (from the adapter's node-in words) and no other.
  auto activeAsExpected = [] {
    const NodeTable published = NodeStatesSnapshot();
    for (int n = 1; n < 256; ++n)
      if ((published[n].State == 3) != IsDefaultNode(n)) return false;
    return true;
  };
  EXPECT_TRUE(WaitUntil(activeAsExpected));
  EXPECT_GT(host_.CountPosts(WM_NETMAP_UPDATE), 0u);
  Stop();
  // Without every token pass and without the first-node marks the ITT,
  // first-node, round-trip and load rows stay incomplete; the others do not.
  struct Row { const S_STAT_ENTRY& row; uint32_t mark; };
  for (const Row r : {Row{g_StatGlobal[GS_ITT], 3}, Row{g_StatGlobal[GS_ITT_FIRST_NODE], 3},
                      Row{g_StatGlobal[GS_ROUNDTRIP_MAX], 3}, Row{g_StatNode[25][NS_ITT_RX], 3},
                      Row{g_StatNode[25][NS_LOAD_ACTUAL], 3}, Row{g_StatNode[25][NS_LOAD_AVG], 3},
                      Row{g_StatNode[25][NS_LOAD_PEAK], 3}, Row{g_StatGlobal[GS_ACK], 0},
                      Row{g_StatGlobal[GS_PAC_DIRECTED], 0}, Row{g_StatNode[25][NS_PAC_DIRECTED_TX], 0}})
    EXPECT_EQ(StatMark(r.row), r.mark) << r.row.Name;
  EXPECT_GT(StatValue(g_StatGlobal[GS_PAC_DIRECTED]), 0u);
  EXPECT_EQ(StatValue(g_StatGlobal[GS_ITT]), 0u);
}

TEST_F(OnlineRunTest, ANodeThatLeavesGoesOutAndComesBack) {
  Scenario s = DefaultScenario();
  s.errors = {};
  s.timeline = {{300, EventKind::Leave, 25}, {800, EventKind::Join, 25}};
  WatchingSource source;
  std::vector<uint32_t> states;  // node 25's live state, at every change
  source.afterBlock = [&] {
    const uint32_t st = g_NodeStatesLive[25].State;
    if (states.empty() || states.back() != st) states.push_back(st);
  };
  Connect(s, false, &source);
  ASSERT_TRUE(RunFor(400));  // 1.3 s of the network
  Stop();
  auto at = [&](uint32_t st, std::size_t from) {
    return std::find(states.begin() + static_cast<long>(std::min(from, states.size())), states.end(), st) -
           states.begin();
  };
  const std::size_t in = at(3, 0), out = at(0, in), back = at(3, out);
  EXPECT_LT(back, states.size()) << "node 25 went in, out and back in";
  EXPECT_EQ(states.back(), 3u);
  EXPECT_EQ(StatValue(g_StatNode[25][NS_NODE_OUT_OF_NET]), 1u);
  EXPECT_EQ(StatValue(g_StatNode[25][NS_NODE_INTO_NET]), 2u);
  EXPECT_EQ(StatValue(g_StatNode[12][NS_NODE_OUT_OF_NET]), 0u);
}

TEST_F(OnlineRunTest, AStopWhileTheBitRateQuestionIsOpenKeepsTheRunGoingUntilItIsAnswered) {
  // Set to 1.25 Mbit/s on a 2.5 Mbit/s network: the adapter reads no frame.
  g_Parameters.BitRateIndex = 3;
  host_.HoldAnswers(true);
  Connect(DefaultScenario());
  ASSERT_TRUE(host_.WaitFor([](const std::vector<HostCall>& calls) {
    return std::any_of(calls.begin(), calls.end(), [](const HostCall& c) { return c.kind == HostCall::Kind::Ask; });
  }, 60'000));
  const auto asked = host_.CallsOf(HostCall::Kind::Ask);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Wrong bit rate set.\nDetected:  2.5 MBit/s\nView this message furthermore?");
  EXPECT_EQ(asked[0].caption, "Warning");

  RequestDataFetchStop();
  const uint64_t base = g_TimeBase.load();
  EXPECT_TRUE(WaitUntil([&] { return g_TimeBase.load() - base > 100 * kWrapTicks; }))
      << "the run goes on fetching";
  EXPECT_TRUE(DataFetchActive());
  EXPECT_EQ(g_nBitRateCheckState.load(), 2u);

  host_.HoldAnswers(false);  // the user answers Yes
  EXPECT_TRUE(WaitDataFetchFinished(std::chrono::seconds(30)));
  JoinDataFetchThread();
  JoinBitRateCheckThread();
  EXPECT_EQ(g_nBitRateCheckState.load(), 0u);
  EXPECT_EQ(g_bWarnWrongBitRate.load(), 1u);
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
}

TEST_F(OnlineRunTest, EveryBitRateCodeAsksItsQuestionUntilAnsweredNo) {
  struct Case {
    uint16_t code;
    const char* text;  // nullptr: no question
    BoxAnswer answer;
  };
  const Case cases[] = {
      {2, nullptr, BoxAnswer::Yes},
      {kBitRateNone, nullptr, BoxAnswer::Yes},
      {0, "Wrong bit rate set.\nDetected:  10 MBit/s\nView this message furthermore?", BoxAnswer::Yes},
      {9, "Wrong bit rate set.\nDetected:  19.5 kBit/s\nView this message furthermore?", BoxAnswer::No},
      {kBitRateSeveral, "Several bit rates detected.View this message furthermore?", BoxAnswer::Yes},
      {kBitRateSeveral, "Several bit rates detected.View this message furthermore?", BoxAnswer::No},
      {kBitRateUnspecified, "Unspecified bit rate detected.View this message furthermore?", BoxAnswer::No},
      {0x1234, "Unspecified bit rate detected.View this message furthermore?", BoxAnswer::Yes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code << " answer " << static_cast<int>(c.answer));
    SetUp();
    host_.Clear();
    host_.SetDefaultAnswer(c.answer);
    Scenario s = DefaultScenario();
    s.timeline = {{0, EventKind::BitRateReport, 0, c.code}};
    Connect(s);
    ASSERT_TRUE(WaitUntil([&] { return adapter_->bitRateRequests.load() >= 3; }));
    Stop();
    const int checks = adapter_->bitRateRequests.load();
    const auto asked = host_.CallsOf(HostCall::Kind::Ask);
    if (!c.text) {
      EXPECT_TRUE(asked.empty());
    } else {
      // Yes: every check asks again; No: silenced for the rest of the run.
      EXPECT_EQ(static_cast<int>(asked.size()), c.answer == BoxAnswer::Yes ? checks : 1);
      for (const HostCall& q : asked) EXPECT_EQ(q.text, c.text);
    }
    EXPECT_EQ(g_nBitRateCheckState.load(), 0u);
    DrvClose();
  }
  SetHost(&host_);
}

}  // namespace
}  // namespace vx::emu::test
