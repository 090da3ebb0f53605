/*
 * Checks what the decoder makes of raw elements: statistic counts, node states, logs, sounds and
 * alarms. A decoder test hands elements to Feed in arrival order, then reads the global statistic
 * and node tables or what was recorded in out. State carries over from one Feed to the next within
 * a test, so later expectations build on the elements fed before. The node load test sets the
 * accumulators by hand instead, and the name lookup and reset time tests use no decoder fixture.
 */
#include <algorithm>

#include "engine/decode/decoder_fixture.h"
#include "network/statistics_job.h"

namespace vx::test {
namespace {

TEST(Statistics, FindGlobalStatItem) {
  // The lookup is case-sensitive and answers a miss with count itself, so "recon" in 43 gives 43.
  // Count also bounds the search: RECON at index 28 is a miss with a count of 10, while a count of
  // 99 still finds index 42.
  struct Case { const char* name; int count; int expected; };
  for (const Case c : {Case{"RECON", 43, 28}, Case{"recon", 43, 43}, Case{"NOPE", 43, 43}, Case{"ACK", 0, 0},
                       Case{"RECON", 10, 10}, Case{"TRANSMISSION ABORT", 99, 42}})
    EXPECT_EQ(FindGlobalStatItem(c.name, c.count), c.expected) << c.name;
  EXPECT_EQ(FindNodeStatItem("LOAD AVG [%]"), NS_LOAD_AVG);
}

TEST(Statistics, ResetTimesPast2038) {
  // This is above 2,147,483,647, so a signed 32-bit number of seconds could not hold it. The reset
  // takes ticks but the rows keep seconds, hence the factor in the call and the plain value in the
  // checks.
  const uint64_t seconds = 4'102'444'800ull;  // 2100-01-01
  ResetStatisticsTimes(seconds * kTicksPerSecond);
  EXPECT_EQ(g_StatGlobal[GS_ACK].ResetTime, seconds);
  EXPECT_EQ(g_StatNode[255][NS_LOAD_AVG].ResetTime, seconds);
  EXPECT_EQ(g_StatNode[255][NS_LOAD_AVG].ResetFlag, 1u);
}

TEST_F(DecoderTest, ResetRequestedDuringARunIsNeverUndone) {
  Feed({W(ELEM_ITT, 1, 1), W(ELEM_ITT, 2, 2)});
  RequestStatChange(StatRequest{StatRequest::Reset, StatTable::Global, 0, GS_ITT, 1});
  EXPECT_EQ(StatValue(g_StatGlobal[GS_ITT]), 2u);  // waits for the fetch thread
  // The reset must take effect before this element is counted: a lost reset would leave 3, and one
  // applied after the element would leave 0.
  Feed({W(ELEM_ITT, 3, 3)});
  EXPECT_EQ(StatValue(g_StatGlobal[GS_ITT]), 1u);
}

TEST_F(DecoderTest, NodeLoadIsCappedAndSixtyFourBit) {
  StatRunAccumulators& a = RunAccumulators();
  // Load is scaled so that 100,000 means one packet per rotation: 25 packets in 10 rotations are
  // 250,000, which the actual load cuts to 100,000, and 5 in 10 are 50,000.
  a.periodRotations = 10;
  a.nodePacsPeriod[5] = 25;             // more than one packet per rotation
  a.nodePacsPeriod[6] = 5;
  UpdateNodeLoad();
  EXPECT_EQ(StatValue(g_StatNode[5][NS_LOAD_ACTUAL]), 100'000u);
  EXPECT_EQ(StatValue(g_StatNode[5][NS_LOAD_AVG]), 250'000u);  // the average is not capped
  EXPECT_EQ(StatValue(g_StatNode[6][NS_LOAD_ACTUAL]), 50'000u);
  a.periodRotations = 100'000;
  a.nodePacsPeriod[6] = 90'000;         // 90,000 x 100,000 overflows 32 bits
  // A product cut to 32 bits would come out as 4,100 after the division by the rotations, instead
  // of 90,000.
  UpdateNodeLoad();
  EXPECT_EQ(StatValue(g_StatNode[6][NS_LOAD_ACTUAL]), 90'000u);
}

TEST_F(DecoderTest, ReconfiguringNodeAfterItsTokenTimesOut) {
  Feed({W(ELEM_RECON, 0, 1), W(ELEM_ITT, 7, 2), W(ELEM_ITT_TIMEOUT, 7, 3), W(ELEM_RECON, 0, 4)});
  EXPECT_EQ(g_NodeStatesLive[7].State, 2u);
  EXPECT_EQ(g_NodeStatesLive[7].LastState, 3u);
  // Node 7 counts as active after the second RECON although its only token timed out.
  EXPECT_EQ(g_nActiveNodes.load(), 1u);
}

TEST_F(DecoderTest, NetMapBuildAfterTwoRotationStarts) {
  Feed({W(ELEM_NODE_INTO_NET, 3, 1), W(ELEM_NODE_INTO_NET, 9, 2), W(ELEM_ITT_FIRST_NODE, 3, 3),
        W(ELEM_ITT, 9, 4), W(ELEM_ITT_FIRST_NODE, 3, 5)});
  EXPECT_EQ(out.LogsOfType(0x80000).size(), 2u);
  EXPECT_EQ(g_nActiveNodes.load(), 2u);
  Feed({W(ELEM_ITT_TIMEOUT, 9, 6), W(ELEM_ITT_FIRST_NODE, 3, 7), W(ELEM_ITT_FIRST_NODE, 3, 8)});
  EXPECT_EQ(out.LogsOfType(0x200000).size(), 1u);
  EXPECT_EQ(out.LogsOfType(0x400000).size(), 1u);
  EXPECT_EQ(std::count(out.sounds.begin(), out.sounds.end(), 8), 1);
}

// The rotation's sum of token hold times of the active nodes follows the hold
// times as they are measured, also after they were cleared by a token time-out.
TEST_F(DecoderTest, RoundTripSumFollowsTheHoldTimesAsTheyAreMeasured) {
  Feed({W(ELEM_NODE_INTO_NET, 3, 1), W(ELEM_NODE_INTO_NET, 9, 2), W(ELEM_NODE_INTO_NET, 200, 3),
        W(ELEM_ITT_FIRST_NODE, 3, 10), W(ELEM_ITT, 9, 20), W(ELEM_ITT, 200, 50), W(ELEM_ITT, 3, 60),
        W(ELEM_ITT_FIRST_NODE, 3, 61)});
  EXPECT_EQ(g_nActiveNodes.load(), 3u);
  // A hold time runs from the ITT to a node until the next ITT: node 9 from 20 to 50, node 200
  // from 50 to 60. The stretch from 10 to 20, after the first-node ITT, is not in the sum.
  EXPECT_EQ(StatValue(g_StatGlobal[GS_ITT_ROUNDTRIP]), 30u + 10u);  // nodes 9 and 200 held the token
  // A token time-out clears the hold times; the net is built again and its
  // first rotation counts only the hold time measured since.
  Feed({W(ELEM_ITT_TIMEOUT, 9, 70), W(ELEM_ITT_FIRST_NODE, 3, 100), W(ELEM_ITT, 200, 105), W(ELEM_ITT, 3, 112),
        W(ELEM_ITT_FIRST_NODE, 3, 113)});
  // Node 200 held the token from 105 to 112. Had node 9 kept its 30 from before the time-out, the
  // sum would be 37.
  EXPECT_EQ(StatValue(g_StatGlobal[GS_ITT_ROUNDTRIP]), 7u);
  EXPECT_EQ(g_nActiveNodes.load(), 3u);
  // A node leaving takes its hold time out of the sum.
  Feed({W(ELEM_ITT, 9, 120), W(ELEM_ITT, 3, 122), W(ELEM_NODE_OUT_OF_NET, 200, 130), W(ELEM_ITT_FIRST_NODE, 3, 131),
        W(ELEM_ITT_FIRST_NODE, 3, 132)});
  EXPECT_EQ(g_nActiveNodes.load(), 2u);
  // Node 9 adds 120 to 122. Node 200's 7 from the rotation before would make it 17 if it stayed
  // in.
  EXPECT_EQ(StatValue(g_StatGlobal[GS_ITT_ROUNDTRIP]), 8u + 2u);  // nodes 3 and 9, not 200
}

TEST_F(DecoderTest, FbeSequences) {
  // Pattern 0 stands for a sequence that logs nothing; its other two expectations are then not
  // compared. The last two cases differ in the packet's destination: node 0 is a broadcast and
  // needs no FBE, node 5 does.
  struct Case { std::vector<S_RAW_ELEMENT> words; uint16_t pattern; uint16_t expected; bool alarm; };
  const std::vector<Case> cases = {
      {{W(ELEM_FBE, 5, 1), W(ELEM_NAK, 4, 2)}, 0, 0, false},
      {{W(ELEM_FBE, 5, 1), W(ELEM_ACK, 4, 2), W(ELEM_PAC_START, 4, 3), W(ELEM_PAC_HEADER, 5, 0x0101),
        W(ELEM_ACK, 5, 4)}, 0, 0, false},
      {{W(ELEM_FBE, 5, 1), W(ELEM_ACK, 4, 2), W(ELEM_ITT, 6, 3)}, 0x523, 4, true},
      {{W(ELEM_FBE, 5, 1), W(ELEM_FBE, 6, 2)}, 0x33, 3, false},
      {{W(ELEM_PAC_START, 4, 3), W(ELEM_PAC_HEADER, 0, 0x0101)}, 0, 0, false},
      {{W(ELEM_PAC_START, 4, 3), W(ELEM_PAC_HEADER, 5, 0x0101)}, 1, 3, true},
  };
  for (const Case& c : cases) {
    // A fresh start for each case keeps the log count below to this case's own sequence.
    Restart();
    AlarmOn(ALARM_FBE_SEQUENCE);
    Feed({W(ELEM_ITT_FIRST_NODE, 1, 0)});
    Feed(c.words);
    const auto logs = out.LogsOfType(0x20000);
    if (c.pattern == 0) {
      EXPECT_TRUE(logs.empty());
      continue;
    }
    ASSERT_EQ(logs.size(), 1u) << c.pattern;
    EXPECT_EQ(logs[0].Param1, c.pattern);
    EXPECT_EQ(logs[0].Param2, c.expected);
    // A log does not imply an alarm: two FBEs in a row are logged, yet request none even with the
    // alarm switched on.
    EXPECT_EQ(TakeAlarmRequest(), c.alarm) << c.pattern;
  }
}

TEST_F(DecoderTest, UnknownSequenceAfterFlushDelayAndAtReconTime) {
  Feed({W(ELEM_ITT, 1, 1), W(ELEM_ITT, 2, 2), W(ELEM_ITT, 3, 3), W(ELEM_ITT, 4, 4), W(ELEM_ITT, 5, 5),
        W(ELEM_ITT, 6, 6), W(ELEM_UNKNOWN_START, 0x77, 7)});
  // The unknown start is held back at first: three time wraps leave it uncounted and the fourth
  // puts it into the statistics and the ring.
  for (int i = 0; i < 3; ++i) Feed({W(ELEM_TIME_WRAP)});
  EXPECT_EQ(StatValue(g_StatGlobal[GS_UNKNOWN]), 0u);
  Feed({W(ELEM_TIME_WRAP)});
  EXPECT_EQ(StatValue(g_StatGlobal[GS_UNKNOWN]), 1u);
  EXPECT_EQ(Ring().back().element.Type, APE_TYPE_UNKNOWN);
  EXPECT_EQ(Ring().back().element.Sid, 0x77);
  // A sequence that starts at the time of the last RECON is nothing.
  Feed({W(ELEM_RECON, 0, 9), W(ELEM_UNKNOWN_START, 0x11, 9), W(ELEM_ITT, 1, 10)});
  EXPECT_EQ(StatValue(g_StatGlobal[GS_UNKNOWN]), 1u);
}

TEST_F(DecoderTest, ExtenderBoxAndBitRates) {
  // Repeats are swallowed: the states 1, 1, 0, 0 give one log for each change.
  Feed({W(ELEM_EXTENDER_BOX, 0, 1), W(ELEM_EXTENDER_BOX, 0, 1), W(ELEM_EXTENDER_BOX, 0, 0),
        W(ELEM_EXTENDER_BOX, 0, 0)});
  const auto box = out.LogsOfType(0x1000000);
  ASSERT_EQ(box.size(), 2u);
  EXPECT_EQ(box[0].Param1, 1);
  EXPECT_EQ(box[1].Param1, 0);
  EXPECT_EQ(out.masks.size(), 2u);
  Feed({W(ELEM_BITRATE, 0, 0x63), W(ELEM_BITRATE, 0, 0xFFFF), W(ELEM_BITRATE, 0, 0xF000),
        W(ELEM_BITRATE, 0, 3), W(ELEM_BITRATE, 0, 2), W(ELEM_BITRATE, 0, 12)});
  // 12 names no bit rate: unspecified, like 0xFFFF.
  ASSERT_EQ(out.LogsOfType(0x4000).size(), 2u);
  EXPECT_EQ(out.LogsOfType(0x4000)[1].Param3, 0xFF);
  EXPECT_EQ(out.LogsOfType(0x8000).size(), 1u);
  ASSERT_EQ(out.LogsOfType(0x40000).size(), 1u);  // index 3 differs from 2
  EXPECT_EQ(out.LogsOfType(0x40000)[0].Param3, 3);
}

}  // namespace
}  // namespace vx::test
