// Settings the decoder follows during a run: a write of g_Parameters (with
// the settings generation bumped) takes effect from the next block; the
// settings fixed at the run's start stay as they were.
#include <algorithm>

#include "decode/decoder_run.h"
#include "engine/decode/decoder_fixture.h"

namespace vx::test {
namespace {

class FollowedSettingsTest : public DecoderTest {
 protected:
  // One block through the fetch thread's block path.
  void Block(const std::vector<S_RAW_ELEMENT>& words) {
    Feed({});  // starts the run on first use
    S_DRV_DATA_BLOCK b;
    for (std::size_t i = 0; i < words.size(); ++i) WriteRawElement(&b.Payload[4 * i], words[i]);
    b.Length = static_cast<uint16_t>(4 * words.size());
    DecodeBlockWords(run, b);
  }
  std::size_t Stored(uint16_t type) const {
    const auto r = Ring();
    return static_cast<std::size_t>(
        std::count_if(r.begin(), r.end(), [&](const ApeSlotCopy& c) { return c.element.Type == type; }));
  }
};

TEST_F(FollowedSettingsTest, ARecordingFilterChangedDuringARunCountsFromTheNextBlock) {
  g_Parameters.ApeRecordFilter = 0;
  Block({W(ELEM_ITT, 1, 1), W(ELEM_ITT, 2, 2), W(ELEM_ITT, 3, 3)});
  EXPECT_EQ(ring.Count(), 0u);
  {
    ParamsWriteLock write;
    g_Parameters.ApeRecordFilter = 0xFF;
  }
  Block({W(ELEM_ITT, 4, 4), W(ELEM_ITT, 5, 5), W(ELEM_ITT, 6, 6)});
  ASSERT_EQ(ring.Count(), 2u);  // the third stays pending
  EXPECT_EQ(Ring()[0].element.Did, 4);
  EXPECT_EQ(Ring()[1].element.Did, 5);
}

TEST_F(FollowedSettingsTest, IdFiltersAndFbeTimeoutAsErrorAreFollowed) {
  const auto pacFrom6 = Cat({ShortPac(6, 7, {1, 2, 3}), {W(ELEM_ACK, 7, 0x300)}});
  Block(Cat({{W(ELEM_ITT, 6, 1)}, pacFrom6}));
  EXPECT_EQ(Stored(APE_TYPE_PAC), 1u);
  {
    ParamsWriteLock write;
    g_Parameters.PacFilterActive = 1;  // only packets from node 5 to node 7
    g_Parameters.PacFilterAnd = 1;
    g_Parameters.PacSenderIds[5] = 1;
    g_Parameters.PacReceiverIds[7] = 1;
    g_Parameters.FbeTimeoutIsError = 1;
  }
  Block(Cat({pacFrom6, {W(ELEM_FBE, 9, 0x400), W(ELEM_FBE_TIMEOUT, 9, 0x401)}}));
  EXPECT_EQ(Stored(APE_TYPE_PAC), 1u);
  EXPECT_EQ(g_NodeStatesLive[9].Error, 1u);
  Block(Cat({ShortPac(5, 7, {4}), {W(ELEM_ACK, 7, 0x500)}}));
  EXPECT_EQ(Stored(APE_TYPE_PAC), 2u);
}

TEST_F(FollowedSettingsTest, SettingsFixedAtTheStartStayFixed) {
  g_Parameters.PacDataOn = 1;
  Block({W(ELEM_ITT, 6, 1)});
  {
    ParamsWriteLock write;
    g_Parameters.PacDataOn = 0;  // packet data capture is fixed for the run
    g_Parameters.BitRateIndex = 5;
  }
  Block(Cat({ShortPac(6, 7, {1, 2, 3}), {W(ELEM_ACK, 7, 0x300), W(ELEM_BITRATE, 0, 2)}}));
  const auto r = Ring();
  const auto pac = std::find_if(r.begin(), r.end(), [](const ApeSlotCopy& c) { return c.element.Type == APE_TYPE_PAC; });
  ASSERT_NE(pac, r.end());
  EXPECT_EQ(pac->element.Stored, 3);  // its data still captured
  EXPECT_EQ(pac->element.wFlags & APE_FLAG_NO_DATA, 0);
  EXPECT_EQ(out.LogsOfType(0x40000).size(), 0u);  // still compared with the run's bit rate
}

TEST_F(FollowedSettingsTest, TheEventMaskAtAnExtenderBoxChangeUsesTheLiveSettings) {
  run.settings.captureAllItt = true;
  g_Parameters.IttAlwaysOn = 1;
  g_Parameters.IttFirstNodeAlwaysOn = 0;
  g_Parameters.PacDataOn = 0;
  Block({W(ELEM_ITT, 1, 1)});
  {
    ParamsWriteLock write;
    g_Parameters.IttAlwaysOn = 0;  // the run's own value counts for this bit
    g_Parameters.IttFirstNodeAlwaysOn = 1;
    g_Parameters.PacDataOn = 1;
  }
  Block({W(ELEM_EXTENDER_BOX, 0, 1), W(ELEM_EXTENDER_BOX, 0, 0)});
  EXPECT_EQ(out.masks, (std::vector<uint32_t>{1 + 2 + 4 + 24 + 32, 1 + 2 + 4 + 24}));
}

}  // namespace
}  // namespace vx::test
