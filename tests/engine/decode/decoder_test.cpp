#include <algorithm>

#include "engine/decode/decoder_fixture.h"
#include "core/host.h"
#include "core/recording_host.h"

namespace vx::test {
namespace {

TEST_F(DecoderTest, DirectedPacGoodAndBadCrc) {
  struct Case { bool good; uint16_t flags; size_t plugins; uint64_t crcErrors; };
  for (const Case c : {Case{true, 0, 1, 0}, Case{false, APE_FLAG_CRC_ERROR, 0, 1}}) {
    Restart();
    Feed(Cat({{W(ELEM_ITT, 5, 10)}, ShortPac(5, 7, {1, 2, 3, 4}, c.good), {W(ELEM_ACK, 7, 0x300)}}));
    const auto r = Ring();
    ASSERT_EQ(r.size(), 2u) << c.good;  // the ITT and the PAC; the ACK is pending
    EXPECT_EQ(r[0].element.Type, APE_TYPE_ITT);
    const S_APE_ELEMENT& pac = r[1].element;
    EXPECT_EQ(pac.Type, APE_TYPE_PAC);
    EXPECT_EQ(pac.Sid, 5);
    EXPECT_EQ(pac.Did, 7);
    EXPECT_EQ(pac.Length, 4);
    EXPECT_EQ(pac.Stored, 4);
    EXPECT_EQ(pac.wFlags, c.flags);
    EXPECT_EQ(pac.Tries, 1);
    EXPECT_EQ(std::vector<uint8_t>(r[1].data.begin(), r[1].data.begin() + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(out.plugins.size(), c.plugins);
    EXPECT_EQ(StatValue(g_StatGlobal[GS_CRC_ERROR]), c.crcErrors);
    EXPECT_EQ(out.LogsOfType(0x40).size(), c.crcErrors);
    EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_DIRECTED]), 1u);
    EXPECT_EQ(StatValue(g_StatNode[7][NS_TRAFFIC_DIR_RX]), 4u);
    EXPECT_EQ(StatValue(g_StatNode[5][NS_TRAFFIC_DIR_TX]), 4u);
  }
}

TEST_F(DecoderTest, BroadcastPacReachesPluginsAtItsSecondCrcByte) {
  Feed(Cat({{W(ELEM_ITT, 5, 10)}, ShortPac(5, 0, std::vector<uint8_t>(10, 0xAB))}));
  ASSERT_EQ(out.plugins.size(), 1u);  // before any following word
  EXPECT_EQ(out.plugins[0].Did, 0);
  EXPECT_EQ(out.plugins[0].wFlags & (APE_FLAG_CRC_ERROR | APE_FLAG_INCOMPLETE), 0);
  // Global rows 25, 24, 33; node 5 rows 28, 27, 35; node 0 row 26.
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_BROADCAST]), 1u);
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_SHORT]), 1u);
  EXPECT_EQ(StatValue(g_StatGlobal[GS_TRAFFIC_BROADCAST]), 10u);
  EXPECT_EQ(StatValue(g_StatNode[5][NS_PAC_BROADCAST_TX]), 1u);
  EXPECT_EQ(StatValue(g_StatNode[5][NS_PAC_SHORT_TX]), 1u);
  EXPECT_EQ(StatValue(g_StatNode[5][NS_TRAFFIC_BC_TX]), 10u);
  EXPECT_EQ(StatValue(g_StatNode[0][NS_PAC_SHORT_RX]), 1u);
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_DIRECTED]), 0u);
}

// Whether plug-ins take elements is read per run of words (here every word):
// a packet goes to them only while some plug-in takes elements when it is
// handed over (a broadcast at its checksum, a directed packet at its ACK).
TEST_F(DecoderTest, PacketsReachPluginsOnlyWhileSomePluginTakesElements) {
  out.takeElements = false;
  Feed(Cat({{W(ELEM_ITT, 5, 10)}, ShortPac(5, 0, {1, 2}), ShortPac(5, 7, {3, 4})}));
  out.takeElements = true;
  Feed({W(ELEM_ACK, 7, 20)});  // the directed packet is handed over now
  Feed(ShortPac(5, 0, {5, 6}));
  ASSERT_EQ(out.plugins.size(), 2u);
  EXPECT_EQ(out.plugins[0].Did, 7);
  EXPECT_EQ(out.plugins[1].Did, 0);
  EXPECT_EQ(out.plugins[1].Data[0], 5);
  out.takeElements = false;  // the plug-in left
  Feed(Cat({ShortPac(5, 0, {7}), ShortPac(5, 7, {8}), {W(ELEM_ACK, 7, 30)}}));
  EXPECT_EQ(out.plugins.size(), 2u);
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_BROADCAST]), 3u);  // decoded all the same
}

TEST_F(DecoderTest, WordsBeforeSynchronisationAreIgnored) {
  Feed({W(ELEM_PAC_DATA, 1, 2), W(ELEM_ACK_TIMEOUT, 3, 5), W(0x01, 0, 5), W(ELEM_TIME_WRAP),
        W(ELEM_BITRATE, 0, 0xF000), W(ELEM_FILE_SETTING, 0, 0), W(ELEM_TIME_WRAP)});
  EXPECT_FALSE(run.decoder->Unsynced());  // the last wrap, after F0 left the tick at 0
  EXPECT_EQ(StatValue(g_StatGlobal[GS_ACK_TIMEOUT]), 0u);
  EXPECT_EQ(StatValue(g_StatGlobal[GS_FPGA_ERROR]), 0u);
  EXPECT_EQ(out.LogsOfType(0x8000).size(), 1u);  // F2 is decoded while unsynchronised
  EXPECT_EQ(run.clock.Base(), kWrapTicks);      // the wrap with a kept tick 5 was ignored
  EXPECT_EQ(run.decoder->ElementCount(), 6u);   // F0 is not counted
}

TEST_F(DecoderTest, WrapWithTickZeroSynchronises) {
  Feed({W(ELEM_TIME_WRAP), W(ELEM_TIME_WRAP)});
  EXPECT_FALSE(run.decoder->Unsynced());
  EXPECT_EQ(run.clock.Base(), 2 * kWrapTicks);
}

TEST_F(DecoderTest, ExtinOnBothInputs) {
  Feed({W(ELEM_ITT, 1, 1), W(ELEM_EXTIN_CHANGE, 0x00, 7)});
  const auto r = Ring();
  ASSERT_EQ(r.size(), 2u);  // the ITT, then the TTL element; the opto one is pending
  EXPECT_EQ(r[1].element.Type, APE_TYPE_EXTIN);
  EXPECT_EQ(r[1].element.Sid, APE_EXTIN_TTL);  // TTL 1 -> 0: falling
  EXPECT_EQ(run.decoder->Current().Sid, APE_EXTIN_OPTO | APE_EXTIN_RISING);  // opto 1 -> 0: rising
  EXPECT_EQ(StatValue(g_StatGlobal[GS_EXTIN_TTL]), 1u);
  EXPECT_EQ(StatValue(g_StatGlobal[GS_EXTIN_OPTO]), 1u);
  const auto logs = out.LogsOfType(0x2000000);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].Param1, APE_EXTIN_OPTO | APE_EXTIN_RISING);
}

TEST_F(DecoderTest, PendingIttFlushDelay) {
  struct Case { uint32_t bitRate; int wraps; };
  for (const Case c : {Case{0, 5}, Case{5, 9}, Case{9, 129}, Case{12, 129}}) {
    Restart();
    run.settings.bitRateIndex = c.bitRate;
    Feed({W(ELEM_ITT, 3, 0)});
    for (int i = 1; i < c.wraps; ++i) Feed({W(ELEM_TIME_WRAP)});
    EXPECT_EQ(ring.Count(), 0u) << c.bitRate;
    Feed({W(ELEM_TIME_WRAP)});
    EXPECT_EQ(ring.Count(), 1u) << c.bitRate;
  }
}

TEST_F(DecoderTest, CirclinkPageSizes) {
  RecordingHost host;
  SetHost(&host);
  ResetPostGate();
  run.settings.circlink = true;
  run.settings.pageSize = 128;
  // Short packet of 2 bytes on page size 128: count byte 126.
  Feed(Cat({{W(ELEM_ITT, 5, 1)}, ShortPac(5, 7, {9, 8}, true, 128), {W(ELEM_ACK, 7, 3)}}));
  EXPECT_EQ(Ring().back().element.wFlags, 0);
  EXPECT_TRUE(host.ErrorTexts().empty());
  // A count byte above the page size: the packet's length as a 16-bit count
  // is 256 or more, so the page size set is not the network's. Reported once
  // per run; the packet cannot be assembled and is closed at once.
  Feed({W(ELEM_ITT, 5, 4), W(ELEM_PAC_START, 5, 5), W(ELEM_PAC_HEADER, 7, 0x01C8),
        W(ELEM_PAC_DATA, 1, 2), W(ELEM_PAC_START, 6, 6), W(ELEM_PAC_HEADER, 7, 0x0181)});
  ASSERT_EQ(host.ErrorTexts().size(), 1u);
  EXPECT_EQ(host.ErrorTexts()[0], "Wrong page size detected (node 5)");
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_INCOMPLETE]), 2u);
  EXPECT_EQ(StatValue(g_StatGlobal[GS_TRAFFIC_DIRECTED]), 2u);  // only the legal packet
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_SHORT]), 1u);
  // An ARCNET run never reports it.
  Restart();
  host.Clear();
  Feed({W(ELEM_ITT, 5, 4), W(ELEM_PAC_START, 5, 5), W(ELEM_PAC_HEADER, 7, 0x01FF)});
  EXPECT_TRUE(host.ErrorTexts().empty());
  SetHost(nullptr);
}

TEST_F(DecoderTest, LongHeaderBeyondTheBufferIsClosedIncompleteAndCounted) {
  Feed({W(ELEM_ITT, 5, 1), W(ELEM_PAC_START, 5, 2), W(ELEM_PAC_HEADER, 7, 0x0200),
        W(ELEM_PAC_DATA, 1, 2), W(ELEM_ITT, 7, 3)});
  const auto r = Ring();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].element.Length, 510);
  EXPECT_EQ(r[1].element.Stored, 0);
  EXPECT_EQ(r[1].element.wFlags, APE_FLAG_INCOMPLETE);
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_INCOMPLETE]), 1u);
  // The header's rows count the length it gives.
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_LONG]), 1u);
  EXPECT_EQ(StatValue(g_StatNode[7][NS_PAC_LONG_RX]), 1u);
  EXPECT_EQ(StatValue(g_StatNode[5][NS_PAC_LONG_TX]), 1u);
  EXPECT_EQ(StatValue(g_StatGlobal[GS_TRAFFIC_DIRECTED]), 510u);
  EXPECT_EQ(StatValue(g_StatNode[7][NS_TRAFFIC_DIR_RX]), 510u);
  EXPECT_EQ(StatValue(g_StatNode[5][NS_TRAFFIC_DIR_TX]), 510u);
}

TEST_F(DecoderTest, PacTimeoutActsOnlyAfterAnOpenExchange) {
  Feed(Cat({{W(ELEM_ITT, 5, 1)}, ShortPac(5, 7, {1}), {W(ELEM_PAC_TIMEOUT, 7, 9)}}));
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_TIMEOUT]), 1u);
  EXPECT_EQ(Ring().back().element.wFlags, APE_FLAG_TIMEOUT);
  Feed({W(ELEM_ACK, 7, 10), W(ELEM_PAC_TIMEOUT, 7, 11)});
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_TIMEOUT]), 1u);  // ignored after the ACK
}

// How a packet ends, word by word: which elements the ring and the current
// element hold, the log entries in their order and the time-outs counted.
TEST_F(DecoderTest, PacEndingsWordStreams) {
  using Elems = std::vector<std::pair<uint16_t, uint16_t>>;  // type, flags
  struct Case {
    const char* name;
    std::vector<S_RAW_ELEMENT> words;
    Elems ring;                  // after the ITT that starts every case
    std::pair<uint16_t, uint16_t> current;
    std::vector<uint32_t> logs;  // types in order
    uint64_t pacTimeouts;
  };
  const auto open = std::vector<S_RAW_ELEMENT>{W(ELEM_PAC_START, 5, 2), W(ELEM_PAC_HEADER, 7, 0x02FC)};
  const auto ttl = W(ELEM_EXTIN_CHANGE, 2, 8);  // the TTL input falls
  const auto disable = W(ELEM_AUTO_DISABLE, ELEM_PAC_DATA, 8);
  const std::vector<Case> cases = {
      {"a RECON cuts an open packet: its entry first, then the RECON's", Cat({open, {W(ELEM_RECON, 0, 3)}}),
       {{APE_TYPE_PAC, APE_FLAG_INCOMPLETE}, {APE_TYPE_RECON, 0}}, {0, 0}, {0x20, 0x100}, 0},
      {"an ITT cuts an open packet", Cat({open, {W(ELEM_ITT, 7, 3)}}), {{APE_TYPE_PAC, APE_FLAG_INCOMPLETE}},
       {APE_TYPE_ITT, 0}, {0x20}, 0},
      {"PAC time-out of the packet", Cat({ShortPac(5, 7, {1}), {W(ELEM_PAC_TIMEOUT, 7, 9)}}),
       {{APE_TYPE_PAC, APE_FLAG_TIMEOUT}}, {0, 0}, {0x80}, 1},
      {"PAC time-out after the token moved on: the ITT stays pending",
       Cat({{W(ELEM_FBE, 5, 2), W(ELEM_ACK, 5, 3)}, ShortPac(5, 7, {1}), {W(ELEM_ITT, 7, 9), W(ELEM_PAC_TIMEOUT, 7, 10)}}),
       {{APE_TYPE_FBE, 0}, {APE_TYPE_ACK, 0}, {APE_TYPE_PAC, 0}}, {APE_TYPE_ITT, 0}, {}, 0},
      {"PAC time-out after an EXTIN: booked on the packet, the EXTIN stays pending",
       Cat({ShortPac(5, 7, {1}), {ttl, W(ELEM_PAC_TIMEOUT, 7, 9)}}), {{APE_TYPE_PAC, 0}},
       {APE_TYPE_EXTIN, 0}, {0x2000000, 0x80}, 1},
      {"auto-disable of packet data closes the open packet", Cat({open, {disable}}),
       {{APE_TYPE_PAC, APE_FLAG_NO_DATA}}, {0, 0}, {}, 0},
      {"auto-disable after an EXTIN leaves the EXTIN as it is", Cat({open, {ttl, disable}}),
       {{APE_TYPE_PAC, APE_FLAG_INCOMPLETE}}, {APE_TYPE_EXTIN, 0}, {0x2000000}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Feed(Cat({{W(ELEM_ITT, 5, 1)}, c.words}));
    Elems ring;
    for (const auto& e : Ring()) ring.emplace_back(e.element.Type, e.element.wFlags);
    ASSERT_FALSE(ring.empty());
    EXPECT_EQ(ring.front().first, APE_TYPE_ITT);
    EXPECT_EQ(Elems(ring.begin() + 1, ring.end()), c.ring);
    const S_APE_ELEMENT& cur = run.decoder->Current();
    EXPECT_EQ(std::make_pair(cur.Type, cur.Type != 0 ? cur.wFlags : uint16_t{0}), c.current);
    std::vector<uint32_t> logs;
    for (const auto& e : out.logs) logs.push_back(e.Type);
    EXPECT_EQ(logs, c.logs);
    EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_TIMEOUT]), c.pacTimeouts);
    EXPECT_EQ(StatValue(g_StatNode[5][NS_PAC_TIMEOUT_TX]), c.pacTimeouts);
    EXPECT_EQ(StatValue(g_StatNode[7][NS_PAC_TIMEOUT_RX]), c.pacTimeouts);
  }
}

TEST_F(DecoderTest, TriesCountRefusedFbesAndSaturate) {
  Feed({W(ELEM_ITT, 5, 1)});
  for (int i = 0; i < 3; ++i) Feed({W(ELEM_FBE, 7, 2), W(ELEM_NAK, 5, 3)});
  EXPECT_EQ(run.decoder->Tries(5), 3);
  Feed(ShortPac(5, 7, {1}));
  EXPECT_EQ(run.decoder->Current().Tries, 4);
  EXPECT_EQ(run.decoder->Tries(5), 0);
  for (int i = 0; i < 70000; ++i) Feed({W(ELEM_FBE, 7, 2), W(ELEM_NAK, 5, 3)});
  EXPECT_EQ(run.decoder->Tries(5), 0xFFFF);
  Feed(ShortPac(5, 7, {1}));
  EXPECT_EQ(run.decoder->Current().Tries, 0xFFFF);
}

TEST_F(DecoderTest, RecordFilterAndPacIdFilter) {
  g_Parameters.ApeRecordFilter = APE_TYPE_PAC;
  g_Parameters.PacFilterActive = 1;
  g_Parameters.PacFilterAnd = 1;
  g_Parameters.PacSenderIds[5] = 1;
  g_Parameters.PacReceiverIds[7] = 1;
  Feed(Cat({{W(ELEM_ITT, 5, 1)}, ShortPac(5, 7, {1}), {W(ELEM_ACK, 7, 2)}, ShortPac(5, 8, {1}),
            {W(ELEM_ACK, 8, 2)}, ShortPac(6, 7, {1}), {W(ELEM_ACK, 7, 2), W(ELEM_ITT, 1, 3)}}));
  const auto r = Ring();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].element.Sid, 5);
  EXPECT_EQ(r[0].element.Did, 7);
}

}  // namespace
}  // namespace vx::test
