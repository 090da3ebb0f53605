// Word streams around one packet under the recording filter, the packet ID
// filter and runs without packet data: what the ring keeps, what stays
// current and what the plug-ins receive.
#include <tuple>

#include "decode/trigger_events.h"
#include "engine/decode/decoder_fixture.h"
#include "files/record_to_file.h"

namespace vx::test {
namespace {

// A word written as its four bytes in stream order: code, data byte, then
// the low and the high byte of its 16-bit word.
S_RAW_ELEMENT B(uint32_t bytes) {
  return W(static_cast<uint8_t>(bytes >> 24), static_cast<uint8_t>(bytes >> 16),
           static_cast<uint16_t>(((bytes >> 8) & 0xFF) | (bytes & 0xFF) << 8));
}

std::vector<S_RAW_ELEMENT> Bytes(std::initializer_list<uint32_t> words) {
  std::vector<S_RAW_ELEMENT> v;
  for (uint32_t w : words) v.push_back(B(w));
  return v;
}

using Elems = std::vector<std::pair<uint16_t, uint16_t>>;  // type, flags
using Plugs = std::vector<std::tuple<uint8_t, uint8_t, uint16_t, uint16_t>>;  // sid, did, flags, length

constexpr uint16_t kAll = 0xFF;
constexpr uint16_t kNoPac = 0xFF & ~APE_TYPE_PAC;

// How the run is set up.
enum class Source { kOnline, kOnlineNoData, kReplayNoData };

struct Case {
  const char* name;
  Source source;
  uint16_t recordFilter;
  bool senderFiltered;  // packet ID filter on (AND), no sender selected
  std::vector<S_RAW_ELEMENT> words;
  Elems ring;
  std::pair<uint16_t, uint16_t> current;
  Plugs plugins;
  uint64_t crcErrors = 0;
};

class PacketStreamsTest : public DecoderTest {
 protected:
  void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    Restart();
    g_Parameters.ApeRecordFilter = c.recordFilter;
    g_Parameters.PacDataOn = c.source == Source::kOnline ? 1 : 0;
    run.online = c.source != Source::kReplayNoData;
    run.settings.pacDataCapture = c.source == Source::kOnline;
    if (c.senderFiltered) {
      g_Parameters.PacFilterActive = 1;
      g_Parameters.PacFilterAnd = 1;
    }
    Feed(c.words);
    Elems ringElems;
    for (const auto& e : Ring()) ringElems.emplace_back(e.element.Type, e.element.wFlags);
    EXPECT_EQ(ringElems, c.ring);
    const S_APE_ELEMENT& cur = run.decoder->Current();
    EXPECT_EQ(std::make_pair(cur.Type, cur.Type != 0 ? cur.wFlags : uint16_t{0}), c.current);
    Plugs plugs;
    for (const auto& e : out.plugins) {
      plugs.emplace_back(e.Sid, e.Did, e.wFlags & (APE_FLAG_NO_DATA | APE_FLAG_CRC_ERROR), e.Length);
      EXPECT_EQ(e.Type, APE_TYPE_PAC);
      if ((e.wFlags & APE_FLAG_NO_DATA) != 0) EXPECT_EQ(e.Stored, 0);
      else EXPECT_EQ(e.Stored, e.Length);
    }
    EXPECT_EQ(plugs, c.plugins);
    EXPECT_EQ(StatValue(g_StatGlobal[GS_CRC_ERROR]), c.crcErrors);
  }
};

// A packet that is not stored still reaches the plug-ins as the complete
// packet it is: without data it says so (flag 0x04, no bytes), whatever
// became of the element the decoder built for it.
TEST_F(PacketStreamsTest, PlugInsGetThePacketAsItWasHandedOver) {
  const auto ttl = W(ELEM_EXTIN_CHANGE, 2, 0x50);  // the TTL input falls
  const std::vector<Case> cases = {
      {"online without packet data, PAC not recorded", Source::kOnlineNoData, APE_TYPE_FBE, false,
       Bytes({0x06002102, 0x0C009002, 0x50F2FC03, 0x0600EF04}), {}, {0, 0}, {{0, 0xF2, APE_FLAG_NO_DATA, 4}}},
      {"replay of a file without data, sender filtered out", Source::kReplayNoData, kAll, true,
       {W(ELEM_ITT, 5, 1), W(ELEM_PAC_START, 5, 2), W(ELEM_PAC_HEADER, 7, 0x00FE), W(ELEM_ACK, 7, 3)},
       {{APE_TYPE_ITT, 0}}, {APE_TYPE_ACK, 0}, {{5, 7, APE_FLAG_NO_DATA, 2}}},
      {"an EXTIN between the header and the ACK", Source::kOnlineNoData, kAll, false,
       {W(ELEM_ITT, 5, 1), W(ELEM_PAC_START, 5, 2), W(ELEM_PAC_HEADER, 7, 0x00FE), ttl, W(ELEM_ACK, 7, 3)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_PAC, APE_FLAG_NO_DATA}, {APE_TYPE_EXTIN, 0}}, {APE_TYPE_ACK, 0},
       {{5, 7, APE_FLAG_NO_DATA, 2}}},
      {"an EXTIN between the header and the ACK, PAC not recorded", Source::kOnlineNoData, kNoPac, false,
       {W(ELEM_ITT, 5, 1), W(ELEM_PAC_START, 5, 2), W(ELEM_PAC_HEADER, 7, 0x00FE), ttl, W(ELEM_ACK, 7, 3)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_EXTIN, 0}}, {APE_TYPE_ACK, 0}, {{5, 7, APE_FLAG_NO_DATA, 2}}},
      {"an EXTIN during the packet's data, PAC not recorded: the checksum is the packet's", Source::kOnline,
       kNoPac, false, Cat({{W(ELEM_ITT, 5, 1)}, [&] {
         auto p = ShortPac(5, 7, {1, 2, 3, 4, 5, 6});
         p.insert(p.begin() + 3, ttl);
         return p;
       }(), {W(ELEM_ACK, 7, 3)}}),
       {{APE_TYPE_ITT, 0}, {APE_TYPE_EXTIN, 0}}, {APE_TYPE_ACK, 0}, {{5, 7, 0, 6}}},
  };
  for (const Case& c : cases) Check(c);
}

// PacStore alone decides whether a packet enters the ring: a word that
// stores the pending element before the packet's header (an EXTIN, an ITT
// time-out) leaves a packet of a class not recorded, or of a filtered
// sender, out of it.
TEST_F(PacketStreamsTest, OnlyPacStoreLetsAPacketIntoTheRing) {
  const std::vector<Case> cases = {
      {"an EXTIN between start and header, classes 0xE2 recorded", Source::kOnlineNoData, 0xE2, false,
       Bytes({0x06002D41, 0x0C006341, 0x5024FE3D, 0x06004D44, 0x0C007F02, 0x36003A04, 0x04005105, 0x08240000,
              0x0C240000, 0x5000DA21, 0x06710000, 0x1600C20E}),
       {{APE_TYPE_ACK, 0}, {APE_TYPE_ACK, 0}, {APE_TYPE_EXTIN, 0}, {APE_TYPE_EXTIN, 0},
        {APE_TYPE_ACK, APE_FLAG_TIMEOUT}},
       {0, 0}, {{0, 0x24, APE_FLAG_NO_DATA, 2}, {0x24, 0, APE_FLAG_NO_DATA, 38}}},
      {"an EXTIN between start and header, sender filtered out", Source::kOnline, kAll, true,
       {W(ELEM_ITT, 5, 1), W(ELEM_PAC_START, 5, 2), W(ELEM_EXTIN_CHANGE, 2, 3), W(ELEM_PAC_HEADER, 7, 0x01FE),
        W(ELEM_ITT, 7, 4)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_EXTIN, 0}}, {APE_TYPE_ITT, 0}, {}},
      {"an ITT time-out between start and header, sender filtered out", Source::kOnline, kAll, true,
       {W(ELEM_ITT, 5, 1), W(ELEM_PAC_START, 5, 2), W(ELEM_ITT_TIMEOUT, 7, 3), W(ELEM_PAC_HEADER, 7, 0x01FE),
        W(ELEM_ITT, 7, 4)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_ITT, APE_FLAG_TIMEOUT}}, {APE_TYPE_ITT, 0}, {}},
  };
  for (const Case& c : cases) Check(c);
}

// An element built while a packet is open (here an EXTIN) is not the
// packet's: the words that end the packet store or discard the packet only,
// and the EXTIN is stored in its turn, whether the packet is stored or not.
TEST_F(PacketStreamsTest, WordsThatEndAPacketLeaveAnExtinBuiltSince) {
  const auto ttl = W(ELEM_EXTIN_CHANGE, 2, 0x50);
  const auto start = W(ELEM_PAC_START, 5, 2);
  const auto header = W(ELEM_PAC_HEADER, 7, 0x01FC);  // four bytes, the first 0x01
  const auto data = W(ELEM_PAC_DATA, 2, 0x0403);
  const auto crc = [] {
    const auto p = ShortPac(5, 7, {1, 2, 3, 4});
    return p.back();
  }();
  const std::vector<Case> cases = {
      {"an ITT cuts the open packet", Source::kOnline, kNoPac, false,
       {W(ELEM_ITT, 5, 1), start, header, ttl, W(ELEM_ITT, 7, 3)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_EXTIN, 0}}, {APE_TYPE_ITT, 0}, {}},
      {"an ITT cuts the open packet, PAC recorded", Source::kOnline, kAll, false,
       {W(ELEM_ITT, 5, 1), start, header, ttl, W(ELEM_ITT, 7, 3)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_PAC, APE_FLAG_INCOMPLETE}, {APE_TYPE_EXTIN, 0}}, {APE_TYPE_ITT, 0}, {}},
      {"a RECON cuts the open packet", Source::kOnline, kNoPac, false,
       {W(ELEM_ITT, 5, 1), start, header, ttl, W(ELEM_RECON, 0, 3)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_EXTIN, 0}, {APE_TYPE_RECON, 0}}, {0, 0}, {}},
      {"the header of a packet not stored", Source::kOnline, kNoPac, false,
       {W(ELEM_ITT, 5, 1), start, ttl, header, W(ELEM_ITT, 7, 3)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_EXTIN, 0}}, {APE_TYPE_ITT, 0}, {}},
      {"the header without data of a packet not stored", Source::kOnlineNoData, kNoPac, false,
       {W(ELEM_ITT, 5, 1), start, ttl, header, W(ELEM_ACK, 7, 3)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_EXTIN, 0}}, {APE_TYPE_ACK, 0}, {{5, 7, APE_FLAG_NO_DATA, 4}}},
      {"the last checksum byte of a packet not stored", Source::kOnline, kNoPac, false,
       {W(ELEM_ITT, 5, 1), start, header, data, ttl, crc, W(ELEM_ACK, 7, 3)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_EXTIN, 0}}, {APE_TYPE_ACK, 0}, {{5, 7, 0, 4}}},
      {"the ACK that hands over a packet not stored", Source::kOnline, kNoPac, false,
       {W(ELEM_ITT, 5, 1), start, header, data, crc, ttl, W(ELEM_ACK, 7, 3)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_EXTIN, 0}}, {APE_TYPE_ACK, 0}, {{5, 7, 0, 4}}},
      {"a data loss drops the open packet", Source::kOnline, kNoPac, false,
       {W(ELEM_ITT, 5, 1), start, header, ttl, W(ELEM_DATALOST, 0, 0), W(ELEM_ITT, 7, 3)},
       {{APE_TYPE_ITT, 0}, {APE_TYPE_EXTIN, 0}}, {APE_TYPE_ITT, 0}, {}},
  };
  for (const Case& c : cases) Check(c);
}

// The plug-ins' copy of a packet carries the packet's own flags as the ring
// keeps them: the alert-burst mark and the trigger mark (set by the
// packet's end) included; only flag 0x08 is never set on a complete packet.
TEST_F(PacketStreamsTest, PlugInsCopyCarriesThePacketsMarks) {
  for (const bool data : {true, false}) {
    for (const uint8_t did : {uint8_t{0}, uint8_t{7}}) {
      for (const bool alertBurst : {false, true}) {
        for (const bool trigger : {false, true}) {
          SCOPED_TRACE(testing::Message() << "data " << data << ", DID " << int(did) << ", alert burst "
                                          << alertBurst << ", trigger " << trigger);
          Restart();
          g_Parameters.PacDataOn = data ? 1 : 0;
          if (trigger) {
            // The packet event of the sender, for the record file of a run
            // asked to record: the ring stores as usual.
            S_TRIGGER_SETTINGS& t = g_Parameters.TriggerSettings;
            t.TriggerActive = 1;
            t.TriggerTarget = 0;
            for (auto& e : t.TriggerEvents) e = S_TRIGGER_EVENT{};
            t.TriggerEvents[TRIG_PAC].EventActive = 1;
            t.TriggerEvents[TRIG_PAC].EventIdLink = 1;
            t.TriggerEvents[TRIG_PAC].EventSidSelect[5] = 1;
            BeginRecordRun(run.record, true, 0);
          }
          std::vector<S_RAW_ELEMENT> words;
          for (uint8_t n = 1; n <= 6; ++n) words.push_back(W(ELEM_ITT, n, n));  // past the first words
          if (alertBurst) words.push_back(W(ELEM_ALERTBURST, 0x5A, 0x100));
          words = Cat({words, data ? ShortPac(5, did, {1, 2, 3, 4})
                                   : std::vector{W(ELEM_PAC_START, 5, 0x100), W(ELEM_PAC_HEADER, did, 0x01FC)}});
          if (did != 0) words.push_back(W(ELEM_ACK, did, 0x200));
          words.push_back(W(ELEM_ITT, 9, 0x300));
          Feed(words);

          std::vector<uint16_t> stored;
          for (const auto& e : Ring())
            if (e.element.Type == APE_TYPE_PAC) stored.push_back(e.element.wFlags);
          ASSERT_EQ(stored.size(), 1u);
          ASSERT_EQ(out.plugins.size(), 1u);
          EXPECT_EQ((stored[0] & APE_FLAG_ALE) != 0, alertBurst);
          EXPECT_EQ((stored[0] & APE_FLAG_TRIGGER) != 0, trigger);
          EXPECT_EQ(out.plugins[0].wFlags, stored[0] & ~APE_FLAG_INCOMPLETE);
        }
      }
    }
  }
}

// Words out of their place around a packet: data words before its header
// and a header without a packet started before it change no packet.
TEST_F(PacketStreamsTest, WordsOutOfPlaceChangeNoPacket) {
  const std::vector<Case> cases = {
      {"data words before the header, after a stray over-long header", Source::kOnline, kAll, false,
       Bytes({0x0600640A, 0x50000002, 0x0C006416, 0x5200D15B, 0x0C00481C}),
       {{APE_TYPE_ACK, 0}, {APE_TYPE_PAC, APE_FLAG_INCOMPLETE}}, {APE_TYPE_PAC, APE_FLAG_INCOMPLETE}, {}},
      {"a stray header while the packet waits for its ACK", Source::kOnline, kAll, false,
       Bytes({0x0200940C, 0x0CFB0000, 0x50D6FC4B, 0x5244C5A6, 0x523393D6, 0x34005910, 0x50000800, 0x0600BA14}),
       {{APE_TYPE_ITT, 0}, {APE_TYPE_PAC, 0}, {APE_TYPE_UNKNOWN, 0}}, {APE_TYPE_ACK, 0}, {{0xFB, 0xD6, 0, 4}}},
  };
  for (const Case& c : cases) Check(c);
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_INCOMPLETE]), 0u);  // of the last case
}

// A header without its packet's start is not counted, and its receiver
// neither re-addresses the packet before it nor lets it past the packet ID
// filter.
TEST_F(PacketStreamsTest, StrayHeaderIsNotCountedNorFiltered) {
  g_Parameters.PacDataOn = 0;
  g_Parameters.PacFilterActive = 1;
  for (const int n : {0, 24, 36, 47, 90, 111, 138, 145, 180, 219, 237}) g_Parameters.PacReceiverIds[n] = 1;
  Feed(Bytes({0x04008117, 0x0C560000, 0x50003E0F, 0x50770000, 0x0200A624, 0x02000027}));
  std::vector<std::tuple<uint16_t, uint8_t, uint8_t>> ring;
  for (const auto& e : Ring()) ring.emplace_back(e.element.Type, e.element.Sid, e.element.Did);
  for (const auto& [type, sid, did] : ring) {
    if (type == APE_TYPE_PAC) {
      EXPECT_EQ(did, 0) << "packet from " << int(sid);
    }
  }
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_BROADCAST]) + StatValue(g_StatGlobal[GS_PAC_DIRECTED]), 1u);
  EXPECT_EQ(StatValue(g_StatNode[0x77][NS_PAC_DIRECTED_RX]), 0u);
}

}  // namespace
}  // namespace vx::test
