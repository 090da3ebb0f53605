// Words through the fetch thread's block path, where runs of packet-data
// words are taken several at a time (packets of every size of the groups
// taken, cut by the block's end or by a word of another code, are assembled
// byte for byte as word by word), and blocks that start synchronised skip
// the synchronisation's test.
#include <numeric>

#include "decode/decoder_run.h"
#include "engine/decode/decoder_fixture.h"

namespace vx::test {
namespace {

class PacDataRunTest : public DecoderTest {
 protected:
  // The words as blocks of at most blockWords words each.
  void Blocks(const std::vector<S_RAW_ELEMENT>& words, std::size_t blockWords) {
    Feed({});  // starts the run on first use
    for (std::size_t at = 0; at < words.size(); at += blockWords) {
      S_DRV_DATA_BLOCK b;
      const std::size_t n = std::min(blockWords, words.size() - at);
      for (std::size_t i = 0; i < n; ++i) WriteRawElement(&b.Payload[4 * i], words[at + i]);
      b.Length = static_cast<uint16_t>(4 * n);
      DecodeBlockWords(run, b);
    }
  }
  static std::vector<uint8_t> Bytes(std::size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
  }
};

TEST_F(PacDataRunTest, PacketsCutByTheBlockEndAreAssembledWhole) {
  for (const std::size_t length : {1, 3, 4, 7, 13, 25, 26, 27, 28, 40, 49, 97, 200, 253}) {
    for (const std::size_t blockWords : {1, 2, 3, 5, 8, 11, 256}) {
      SCOPED_TRACE(testing::Message() << "length " << length << " block " << blockWords);
      Restart();
      const auto data = Bytes(length, static_cast<uint8_t>(length));
      Blocks(Cat({{W(ELEM_ITT, 5, 10)}, ShortPac(5, 7, data), {W(ELEM_ACK, 7, 0x300), W(ELEM_ITT, 7, 0x400)}}),
             blockWords);
      const auto r = Ring();
      ASSERT_EQ(r.size(), 3u);  // ITT, PAC, ACK
      const S_APE_ELEMENT& pac = r[1].element;
      EXPECT_EQ(pac.Type, APE_TYPE_PAC);
      EXPECT_EQ(pac.wFlags, 0);  // complete, checksum right
      ASSERT_EQ(pac.Stored, length);
      EXPECT_EQ(std::vector<uint8_t>(r[1].data.begin(), r[1].data.begin() + length), data);
      EXPECT_EQ(run.decoder->ElementCount(), 5u + (length + 3) / 3);  // every word counted
    }
  }
}

TEST_F(PacDataRunTest, APacketCutByAnotherCodeKeepsTheDataBeforeIt) {
  // A 60-byte packet of which only some data words come before a token pass.
  for (const std::size_t dataWords : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 17}) {
    SCOPED_TRACE(dataWords);
    Restart();
    const auto data = Bytes(60, 1);
    auto words = ShortPac(5, 7, data);
    words.resize(2 + dataWords);  // start, header, the data words
    Blocks(Cat({{W(ELEM_ITT, 5, 10)}, words, {W(ELEM_ITT, 7, 0x400), W(ELEM_ITT, 9, 0x500)}}), 256);
    const auto r = Ring();
    ASSERT_EQ(r.size(), 3u);  // ITT, PAC, ITT
    const S_APE_ELEMENT& pac = r[1].element;
    EXPECT_EQ(pac.Type, APE_TYPE_PAC);
    EXPECT_EQ(pac.wFlags & APE_FLAG_INCOMPLETE, APE_FLAG_INCOMPLETE);
    const std::size_t stored = 1 + 3 * dataWords;  // the header carries the first byte
    ASSERT_EQ(pac.Stored, stored);
    EXPECT_EQ(std::vector<uint8_t>(r[1].data.begin(), r[1].data.begin() + stored),
              std::vector<uint8_t>(data.begin(), data.begin() + stored));
    EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_INCOMPLETE]), 1u);
  }
}

TEST_F(PacDataRunTest, TheBlockPathSynchronisesAtTheSameWordAsWordByWord) {
  // Packet data and a time-out before the first token pass are ignored; the
  // block after the synchronisation decodes everything.
  const auto data = Bytes(30, 1);
  Blocks(Cat({{W(ELEM_PAC_DATA, 1, 2), W(ELEM_PAC_DATA, 3, 4), W(ELEM_ACK_TIMEOUT, 3, 5), W(ELEM_ITT, 5, 10)},
              ShortPac(5, 7, data)}),
         4);
  Blocks({W(ELEM_ACK, 7, 0x300), W(ELEM_ACK_TIMEOUT, 3, 0x301), W(ELEM_ITT, 7, 0x400)}, 256);
  EXPECT_FALSE(run.decoder->Unsynced());
  EXPECT_EQ(StatValue(g_StatGlobal[GS_ACK_TIMEOUT]), 1u);  // only the one after the token pass
  EXPECT_EQ(StatValue(g_StatGlobal[GS_ITT]), 2u);
  const auto r = Ring();
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[1].element.Type, APE_TYPE_PAC);
  EXPECT_EQ(r[1].element.wFlags, 0);
  EXPECT_EQ(std::vector<uint8_t>(r[1].data.begin(), r[1].data.begin() + 30), data);
}

}  // namespace
}  // namespace vx::test
