// Alert bursts and aborted transmissions recognised from word arrays.
#include <algorithm>

#include "engine/decode/decoder_fixture.h"
#include "files/log_entry.h"

namespace vx::test {
namespace {

using Words = std::vector<S_RAW_ELEMENT>;

// Six token passes: past the words in which an alert burst is ignored.
const Words kWarmUp = {W(ELEM_ITT, 1, 1), W(ELEM_ITT, 2, 2), W(ELEM_ITT, 3, 3),
                       W(ELEM_ITT, 4, 4), W(ELEM_ITT, 5, 5), W(ELEM_ITT, 6, 6)};

class DetectorTest : public DecoderTest {
 protected:
  // The cast turns the signed count into an unsigned one, so it compares with 1u and 0u without
  // mixing signedness.
  std::size_t Count(const std::vector<int>& v, int x) const {
    return static_cast<std::size_t>(std::count(v.begin(), v.end(), x));
  }
};

// A burst word and the element it belongs to are paired by their 16-bit time. Each case places a
// burst, usually at time 9, and varies what follows: an element at the same time is reported,
// while one at time 10, or one after a reconfiguration or a no-activity word, is not.
TEST_F(DetectorTest, AlertBursts) {
  struct Case {
    const char* name;
    Words words;
    bool error;           // an alert burst error of a frame is reported
    uint16_t param1;      // its bits and type bit
    bool unknownBurst;    // reported with the unknown sequence instead, no nodes
  };
  // Only the first case leaves out kWarmUp. Its burst and token pass share time 1 and would
  // otherwise match, so the missing report comes from the burst's early position alone.
  const Case cases[] = {
      {"among the first five words", {W(ELEM_ALERTBURST, 0x5A, 1), W(ELEM_ITT, 7, 1)}, false, 0, false},
      {"token pass at its time", Cat({kWarmUp, {W(ELEM_ALERTBURST, 0x5A, 9), W(ELEM_ITT, 7, 9)}}), true,
       0x5A00 | APE_TYPE_ITT, false},
      {"free buffer enquiry at its time", Cat({kWarmUp, {W(ELEM_ALERTBURST, 0x11, 9), W(ELEM_FBE, 7, 9)}}), true,
       0x1100 | APE_TYPE_FBE, false},
      {"frame at another time", Cat({kWarmUp, {W(ELEM_ALERTBURST, 0x5A, 9), W(ELEM_ITT, 7, 10), W(ELEM_ITT, 8, 10)}}),
       false, 0, false},
      {"reconfiguration clears it", Cat({kWarmUp, {W(ELEM_ALERTBURST, 0x5A, 9), W(ELEM_RECON, 0, 9), W(ELEM_ITT, 7, 9)}}),
       false, 0, false},
      {"no activity clears it", Cat({kWarmUp, {W(ELEM_ALERTBURST, 0x5A, 9), W(ELEM_NO_ACTIVITY, 0, 0), W(ELEM_ITT, 7, 9)}}),
       false, 0, false},
      {"unknown element at its time", Cat({kWarmUp, {W(ELEM_ALERTBURST, 0x22, 9), W(ELEM_UNKNOWN_START, 0x33, 9),
                                                      W(ELEM_ITT, 7, 20)}}),
       false, 0x2200 | 0x40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    AlarmOn(ALARM_ALERTBURST);
    Feed(c.words);
    // Time 30 matches no burst in the table, so this token pass cannot cause a report of its own.
    Feed({W(ELEM_ITT, 9, 30)});  // hands the marked element over to the ring
    const auto logs = out.LogsOfType(0x8);
    // Both kinds of report leave one log entry, one count and one sound 5; they differ only in the
    // checks further down.
    const bool reported = c.error || c.unknownBurst;
    ASSERT_EQ(logs.size(), reported ? 1u : 0u);
    EXPECT_EQ(StatValue(g_StatGlobal[GS_ALERTBURST_ERROR]), reported ? 1u : 0u);
    EXPECT_EQ(Count(out.sounds, 5), reported ? 1u : 0u);
    if (!reported) continue;
    // The burst's data byte fills the high byte and the type bit the low one: 0x22 before the
    // unknown element gives 0x2240.
    EXPECT_EQ(logs[0].Param1, c.param1);
    if (c.error) {
      EXPECT_EQ(g_NetStatus.load(), 5u);
      // The frame built from the marked word carries the ALE flag.
      const auto r = Ring();
      // The last ring element is the marked one, because the token pass at time 30 is still
      // pending and not yet in the ring.
      ASSERT_GE(r.size(), 2u);
      EXPECT_EQ(r[r.size() - 1].element.wFlags & 0x20, 0x20);
      EXPECT_FALSE(TakeAlarmRequest());
    } else {
      EXPECT_EQ(logs[0].Param2, 0);
      EXPECT_EQ(logs[0].Param3, 0);
      EXPECT_TRUE(TakeAlarmRequest());  // alarm only with the unknown sequence
      EXPECT_EQ(StatValue(g_StatGlobal[GS_UNKNOWN]), 1u);
    }
  }
}

// A refusal is an enquiry followed by a NAK whose data byte names the enquiring node. It becomes
// an abort only when two further rotation starts pass without an accepted enquiry, and only if two
// rotation starts came before it.
TEST_F(DetectorTest, TransmissionAborts) {
  const Words rotation = {W(ELEM_ITT_FIRST_NODE, 1, 0x10)};
  const Words refused = {W(ELEM_FBE, 7, 0x20), W(ELEM_NAK, 5, 0x21)};   // 5's enquiry to 7 refused
  const Words accepted = {W(ELEM_FBE, 7, 0x20), W(ELEM_ACK, 5, 0x21)};
  struct Case {
    const char* name;
    bool firstNodeCapture;
    Words words;
    uint16_t tries;  // 0: no abort
  };
  // The rows move one refusal along this timeline. With two starts before and two after, it is
  // reported with 1 try; with one start after, it is still open. An ACK between the two closing
  // starts cancels it, and a refusal ahead of all rotation starts is not reported even after three
  // of them.
  const Case cases[] = {
      {"refused after two quiet rotations, aborted at the second rotation start",
       true, Cat({rotation, rotation, refused, rotation, rotation}), 1},
      {"one rotation start is not yet an abort", true, Cat({rotation, rotation, refused, rotation}), 0},
      {"every refusal counts as a try", true, Cat({rotation, rotation, refused, refused, refused, rotation, rotation}), 3},
      {"an accepted enquiry comes first", true, Cat({rotation, rotation, refused, rotation, accepted, rotation}), 0},
      {"refused within two rotations of the run start", true, Cat({refused, rotation, rotation, rotation}), 0},
      {"a NAK without an enquiry before it", true,
       Cat({rotation, rotation, {W(ELEM_NAK, 5, 0x21)}, rotation, rotation}), 0},
      {"without first-node capture never", false, Cat({rotation, rotation, refused, rotation, rotation}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    AlarmOn(ALARM_TRANSMISSION_ABORT);
    // This has to be set after Restart and before the first Feed, which starts the run.
    run.settings.captureFirstNodeItt = c.firstNodeCapture;
    Feed({W(ELEM_ITT, 1, 1)});  // synchronises
    Feed(c.words);
    const auto logs = out.LogsOfType(0x800000);
    // Zero can stand for no abort because a reported one has at least one refusal behind it.
    if (c.tries == 0) {
      EXPECT_TRUE(logs.empty());
      EXPECT_EQ(StatValue(g_StatGlobal[GS_TRANSMISSION_ABORT]), 0u);
      EXPECT_FALSE(TakeAlarmRequest());
      continue;
    }
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].Param1, c.tries);
    EXPECT_EQ(logs[0].Param2, LogNode(5));
    EXPECT_EQ(logs[0].Param3, LogNode(7));
    // One abort is booked three times: globally, as TX at the node that asked and as RX at the
    // node that refused.
    EXPECT_EQ(StatValue(g_StatGlobal[GS_TRANSMISSION_ABORT]), 1u);
    EXPECT_EQ(StatValue(g_StatNode[5][NS_TRANSMISSION_ABORT_TX]), 1u);
    EXPECT_EQ(StatValue(g_StatNode[7][NS_TRANSMISSION_ABORT_RX]), 1u);
    EXPECT_TRUE(TakeAlarmRequest());
    EXPECT_EQ(run.decoder->Tries(5), 0);  // cleared by the report
  }
}

// The refusals arrive in the order 200, 64, 64, 5, 130, but the entries must come out as 5, 64,
// 200. Each entry keeps its own receiver and number of tries.
TEST_F(DetectorTest, TransmissionAbortsOfSeveralNodesAreReportedInNodeOrder) {
  const Words rotation = {W(ELEM_ITT_FIRST_NODE, 1, 0x10)};
  auto refused = [](uint8_t sender, uint8_t receiver) {
    return Words{W(ELEM_FBE, receiver, 0x20), W(ELEM_NAK, sender, 0x21)};
  };
  run.settings.captureFirstNodeItt = true;
  Feed({W(ELEM_ITT, 1, 1)});
  // Past the quiet rotations of the run start: 200 refused before 64 and 5,
  // 64 twice, and 130 accepted after its refusal.
  Feed(Cat({rotation, rotation, refused(200, 7), refused(64, 8), refused(64, 8), refused(5, 9), refused(130, 10),
            {W(ELEM_FBE, 10, 0x22), W(ELEM_ACK, 130, 0x23)}, rotation, rotation}));
  auto logs = out.LogsOfType(0x800000);
  // Four nodes were refused but only three are reported, since the ACK for 130 withdraws its
  // refusal.
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[0].Param2, LogNode(5));
  EXPECT_EQ(logs[0].Param3, LogNode(9));
  EXPECT_EQ(logs[1].Param2, LogNode(64));
  EXPECT_EQ(logs[1].Param1, 2);  // both refusals
  EXPECT_EQ(logs[2].Param2, LogNode(200));
  EXPECT_EQ(logs[2].Param3, LogNode(7));
  EXPECT_EQ(StatValue(g_StatGlobal[GS_TRANSMISSION_ABORT]), 3u);
  EXPECT_EQ(StatValue(g_StatNode[130][NS_TRANSMISSION_ABORT_TX]), 0u);
  // A reported node counts again from its next refusal.
  Feed(Cat({rotation, refused(5, 9), rotation}));
  // Only one rotation start has followed the new refusal, so the count stays at three; the next
  // start brings the fourth entry.
  EXPECT_EQ(out.LogsOfType(0x800000).size(), 3u);
  Feed(rotation);
  // The entries are fetched again because logs is a copy taken before the fourth abort.
  logs = out.LogsOfType(0x800000);
  ASSERT_EQ(logs.size(), 4u);
  // One try, not two: the refusal already reported for node 5 is not carried into the new count.
  EXPECT_EQ(logs[3].Param1, 1);
  EXPECT_EQ(logs[3].Param2, LogNode(5));
}

}  // namespace
}  // namespace vx::test
