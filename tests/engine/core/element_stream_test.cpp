/*
 * Checks how raw stream words get absolute times and how words and data blocks pack into bytes.
 * The table of word sequences runs through Feed, which moves an ElementClock's base and collects
 * one stamp per word, so a case pins both the stamps on the way and the base left at the end. The
 * other tests fix byte positions, block length limits and the sets of element codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/element_stream.h"

namespace {

struct TimeCase {
  const char* name;
  uint64_t base;
  std::vector<S_RAW_ELEMENT> words;
  std::vector<uint64_t> stamps;  // time of each word
  uint64_t baseAfter;
};

// Feeds words the way the decoder does: wrap and start-time words move the
// base, every word gets its stamp (a meta word's value counts as its offset).
void Feed(ElementClock& clock, const S_RAW_ELEMENT& w, std::vector<uint64_t>& stamps) {
  // The base has to move before Stamp runs: the first wrap from base 0 is itself stamped 65536,
  // not 0.
  if (w.Code == ELEM_TIME_WRAP) clock.Wrap();
  // Sub-codes above META_START_TIME_3, such as 4 and 7 in the last case, leave the base alone and
  // only get a stamp.
  if (w.Code == ELEM_META && w.Data <= META_START_TIME_3) clock.ApplyStartTimeWord(w.Data, w.Word);
  stamps.push_back(clock.Stamp(w));
}

}  // namespace

TEST(ElementClock, TimeBaseRules) {
  // A stamp is base plus offset. PAC header and data words bring no offset of their own: 0xFFEE
  // and 0x7777 are ignored and 0x1234 from the PAC start is used again. The start-time word 0x0102
  // makes the base 0x0102 << 48, and its stamp then adds 0x0102 in the low bits.
  const std::vector<TimeCase> cases = {
      {"offset is added, not accumulated", 1000,
       {{ELEM_ITT, 5, 0x0100}, {ELEM_ITT, 6, 0x0200}},
       {1000 + 0x100, 1000 + 0x200}, 1000},
      {"PAC header takes the previous element's offset", 0,
       {{ELEM_PAC_START, 3, 0x1234}, {ELEM_PAC_HEADER, 9, 0xFFEE}, {ELEM_PAC_DATA, 1, 0x7777}},
       {0x1234, 0x1234, 0x1234}, 0},
      {"data word before any element uses offset 0", 500,
       {{ELEM_PAC_DATA, 1, 0x7777}},
       {500}, 500},
      {"two wraps in a row advance by 131,072 ticks", 0,
       {{ELEM_TIME_WRAP, 0, 0}, {ELEM_TIME_WRAP, 0, 0}},
       {65536, 131072}, 131072},
      {"start-time words set 2^48 exactly", 12345,
       {{ELEM_META, 0, 0x0001}, {ELEM_META, 1, 0}, {ELEM_META, 2, 0}, {ELEM_META, 3, 0}},
       {(1ull << 48) + 1, 1ull << 48, 1ull << 48, 1ull << 48}, 1ull << 48},
      {"start-time words place each 16-bit part", 0,
       {{ELEM_META, 0, 0x0102}, {ELEM_META, 1, 0x0304}, {ELEM_META, 2, 0x0506}, {ELEM_META, 3, 0x0708}},
       {0x0102000000000102ull, 0x0102030400000304ull, 0x0102030405060506ull, 0x0102030405060708ull + 0x0708},
       0x0102030405060708ull},
      {"sub-code 0 clears all lower bits", 0xFFFFFFFFFFFFull,
       {{ELEM_META, 0, 0x0002}},
       {(2ull << 48) + 2}, 2ull << 48},
      {"end-time words do not move the base", 77,
       {{ELEM_META, 4, 0x0009}, {ELEM_META, 7, 0x0009}},
       {77 + 9, 77 + 9}, 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh clock, as the base and the last offset carry over from word to word.
    ElementClock clock(c.base);
    std::vector<uint64_t> stamps;
    for (const auto& w : c.words) Feed(clock, w, stamps);
    EXPECT_EQ(stamps, c.stamps);
    EXPECT_EQ(clock.Base(), c.baseAfter);
  }
}

TEST(ElementStream, WordsAndBlocksAreLittleEndian) {
  const uint8_t bytes[4] = {ELEM_ITT, 0x2A, 0x34, 0x12};
  const S_RAW_ELEMENT e = ReadRawElement(bytes);
  EXPECT_EQ(e.Code, ELEM_ITT);
  EXPECT_EQ(e.Data, 0x2A);
  EXPECT_EQ(e.Word, 0x1234);
  uint8_t out[4];
  WriteRawElement(out, e);
  EXPECT_EQ(0, std::memcmp(out, bytes, 4));

  std::array<uint8_t, kDataBlockSize> raw{};
  raw[0] = 200;
  raw[2] = 0x08;  // Length 8
  raw[4] = ELEM_TIME_WRAP;
  raw[8] = ELEM_RECON;
  raw[10] = 0x10;
  // The words start at byte 4, so word 1 lies at byte 8 with its value in bytes 10 and 11.
  const S_DRV_DATA_BLOCK b = ReadDataBlock(raw);
  EXPECT_EQ(b.FillLevel, 200);
  EXPECT_EQ(b.Length, 8);
  EXPECT_EQ(b.WholeWords(), 2u);
  EXPECT_EQ(b.WordAt(1).Code, ELEM_RECON);
  EXPECT_EQ(b.WordAt(1).Word, 0x10);
  std::array<uint8_t, kDataBlockSize> back{};
  WriteDataBlock(b, back);
  EXPECT_EQ(back, raw);
}

TEST(ElementStream, BlockLengthChecks) {
  S_DRV_DATA_BLOCK b;
  // Valid lengths are multiples of 4 up to 1024. The word count stays within the block for bad
  // lengths too: 6 rounds down to 1, and 0xFFFF gives 256 instead of 16383.
  struct { uint16_t length; bool valid; std::size_t words; } cases[] = {
      {0, true, 0}, {4, true, 1}, {6, false, 1}, {1024, true, 256}, {1028, false, 256}, {0xFFFF, false, 256}};
  for (const auto& c : cases) {
    b.Length = c.length;
    EXPECT_EQ(b.LengthValid(), c.valid) << c.length;
    EXPECT_EQ(b.WholeWords(), c.words) << c.length;
  }
}

TEST(ElementStream, CodeTable) {
  EXPECT_TRUE(IsKnownElementCode(ELEM_PAC_DATA));
  EXPECT_TRUE(IsKnownElementCode(ELEM_BLOCK_END));
  for (uint8_t odd : {0x00, 0x01, 0x03, 0x10, 0x1C, 0x42, 0xF4, 0xFF}) EXPECT_FALSE(IsKnownElementCode(odd)) << int(odd);
  int dataWordCodes = 0;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int c = 0; c < 256; ++c) dataWordCodes += IsDataWordCode(static_cast<uint8_t>(c));
  EXPECT_EQ(dataWordCodes, 7);
}
