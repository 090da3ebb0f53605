/*
 * Tests the element search from typed text to found slot. The first tests cover the parsers that
 * turn the data and position fields into bytes and a range, and the matcher that looks for those
 * bytes in one packet. The fixture then fills a wrapped ring with known elements, on which whole
 * searches run and the first element to show for a hit is computed. Expected places are positions
 * counted from the oldest element; Index turns them into ring slots before they are compared.
 */
#include "monitors/protocol_monitor/ape_search.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ui/monitors/protocol_monitor/ape_test_support.h"
#include "monitors/protocol_monitor/ape_monitor_state.h"

namespace vx::ui {
namespace {

// Items without quotes are numbers in C notation, so 123 becomes 0x7B; a quoted item gives one
// byte per character. The result stops at ten bytes for numbers and quoted text alike, and "*" or
// empty text yields no pattern.
TEST(ApeSearchParse, DataItemsNumbersAndQuotedCharacters) {
  EXPECT_EQ(ParsePacDataList("0x23,123,0x89,\"ASCII\",1"),
            (std::vector<uint8_t>{0x23, 0x7B, 0x89, 'A', 'S', 'C', 'I', 'I', 0x01}));
  EXPECT_EQ(ParsePacDataList("010,0x1FF"), (std::vector<uint8_t>{8, 0xFF}));  // octal; cut to a byte
  EXPECT_EQ(ParsePacDataList("1,2,3,4,5,6,7,8,9,10,11,12").size(), 10u);   // ten at most
  EXPECT_EQ(ParsePacDataList("\"ABCDEFGHIJKLMNOP\"").size(), 10u);
  EXPECT_TRUE(ParsePacDataList("*").empty());
  EXPECT_TRUE(ParsePacDataList("").empty());
  EXPECT_TRUE(ParsePacDataList("\"").empty());  // a lone quote has nothing between
  // Long items are cut, not read past: a 1000-digit number and a long quote.
  EXPECT_EQ(ParsePacDataList(std::string(1000, '7')).size(), 1u);
  EXPECT_EQ(ParsePacDataList("\"" + std::string(1000, 'x') + "\"").size(), 10u);
}

// Position 507 is accepted and 508 refused, even as the upper end of a range. A single number sets
// first and last alike. An end below the start has its own status, so 20,10 is a bad range and not
// a bad position. Without a usable range both bounds are 0.
TEST(ApeSearchParse, PositionsAndRanges) {
  struct Case {
    const char* text;
    ApeDataRange::Status status;
    uint32_t first, last;
  };
  const Case cases[] = {
      {"*", ApeDataRange::kNone, 0, 0},          {"60", ApeDataRange::kExact, 60, 60},
      {"0,34", ApeDataRange::kRange, 0, 34},     {"0x10,0x60", ApeDataRange::kRange, 16, 96},
      {"20,0x100", ApeDataRange::kRange, 20, 256}, {"507", ApeDataRange::kExact, 507, 507},
      {"600", ApeDataRange::kInvalidPosition, 0, 0}, {"10,508", ApeDataRange::kInvalidPosition, 0, 0},
      {"20,10", ApeDataRange::kInvalidRange, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ApeDataRange r = ParsePacDataRange(c.text);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.last, c.last);
  }
}

// The arguments are the buffer, the packet's length, the pattern and the inclusive first and last
// position. A match must lie wholly inside buffer, length and range; ABC sits at 9 to 11, the last
// bytes of the buffer, so shortening one of these limits by a byte loses it.
TEST(ApeSearchParse, BytePatternStaysInsideItsBuffer) {
  std::array<uint8_t, 12> data{};
  data[9] = 'A';
  data[10] = 'B';
  data[11] = 'C';
  const uint8_t abc[] = {'A', 'B', 'C'};
  EXPECT_TRUE(FindBytePattern(data, 12, abc, 0, 11));
  EXPECT_TRUE(FindBytePattern(data, 12, abc, 9, 11));
  EXPECT_FALSE(FindBytePattern(data, 12, abc, 9, 10));   // the range is shorter than the pattern
  EXPECT_FALSE(FindBytePattern(data, 11, abc, 0, 507));  // the packet ends before the last byte
  // A length beyond the buffer (a hostile or long packet) reads only the buffer.
  EXPECT_TRUE(FindBytePattern(std::span(data).first(12), 65535, abc, 0, 507));
  // The buffer now ends with the A at 9, and the claimed length of 65535 must not extend it.
  EXPECT_FALSE(FindBytePattern(std::span(data).first(10), 65535, abc, 0, 507));
  EXPECT_FALSE(FindBytePattern(data, 0, abc, 0, 0));
}

// The ring of the search table: 20 slots holding 30 elements, so that the
// oldest element sits at slot 10 and positions wrap past the end.
class ApeSearchTable : public test::ApeParamsFixture {
 protected:
  // The order of these calls fixes the positions noted beside them, on which the tests rely. Ten
  // fillers and then exactly 20 elements are stored, so the fillers are overwritten, position 0
  // lands in slot 10 and position 10 in slot 0. Adding or removing an element shifts the
  // positions, and the asserts at the end stop the test when the ring no longer wraps at slot 10.
  void SetUp() override {
    test::ApeParamsFixture::SetUp();
    for (int i = 0; i < 10; ++i) Put(APE_TYPE_ITT, 1, 1);
    Put(APE_TYPE_ITT, 1, 5);                                     // 0
    Put(APE_TYPE_PAC, 3, 4, 0, Bytes(10, 4, "ABC"));             // 1: ABC at 4
    Put(APE_TYPE_ACK, 4, 3, APE_FLAG_TIMEOUT);                   // 2
    Put(APE_TYPE_FBE, 3, 9);                                     // 3
    Put(APE_TYPE_PAC, 3, 0, 0, Bytes(12, 5, "ABC"));             // 4: broadcast, ABC at 5
    Put(APE_TYPE_NAK, 9, 3);                                     // 5
    Put(APE_TYPE_ITT, 5, 6, APE_FLAG_DID_ERROR);                 // 6
    Put(APE_TYPE_FBE, 3, 9, APE_FLAG_TIMEOUT);                   // 7
    Put(APE_TYPE_PAC, 7, 4, APE_FLAG_CRC_ERROR | APE_FLAG_INCOMPLETE, Bytes(300, 250, "ASCII"));  // 8
    Put(APE_TYPE_UNKNOWN, 0, 0, APE_FLAG_TIMEOUT);               // 9
    Put(APE_TYPE_RECON, 0, 0);                                   // 10
    Put(APE_TYPE_EXTIN, 5, 0);                                   // 11
    Put(APE_TYPE_ACK, 4, 3, APE_FLAG_ALE);                       // 12
    Put(APE_TYPE_PAC, 3, 4, APE_FLAG_NO_DATA, {}, 10);           // 13: no data
    Put(APE_TYPE_ITT, 6, 6);                                     // 14
    Put(APE_TYPE_PAC, 1, 4, 0, Bytes(20, 10, "ABC"));            // 15: ABC at 10
    for (int i = 0; i < 4; ++i) Put(APE_TYPE_ITT, 1, 5);         // 16..19
    ASSERT_EQ(ring_.Count(), 20u);
    ASSERT_EQ(ring_.OldestIndex(), 10u);
  }
  // The filler stays between 0 and 15, so it cannot form a letter of the text by chance. The
  // caller keeps at plus the text's length within n.
  static std::vector<uint8_t> Bytes(std::size_t n, std::size_t at, const char* text) {
    std::vector<uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i & 0x0F);
    for (std::size_t i = 0; text[i]; ++i) b[at + i] = static_cast<uint8_t>(text[i]);
    return b;
  }
  // The length argument counts only when data is empty, as for the PAC at 13 that claims 10 bytes
  // but has none. Otherwise Length is the full size, while Stored is capped at kPacDataBufferSize.
  void Put(uint16_t type, uint8_t sid, uint8_t did, uint16_t flags = 0, std::vector<uint8_t> data = {},
           uint16_t length = 0) {
    S_APE_ELEMENT e = test::Element(type, sid, did, 1'000'000 + ring_.LastSerial() * 100, flags);
    e.Length = data.empty() ? length : static_cast<uint16_t>(data.size());
    e.Stored = static_cast<uint16_t>(std::min<std::size_t>(data.size(), kPacDataBufferSize));
    ring_.Store(e, data.empty() ? nullptr : data.data(), true);
  }
  // With the oldest element in slot 10, position 15 is slot (10 + 15) mod 20 = 5.
  uint32_t Index(int pos) const { return RingAdd(ring_.OldestIndex(), static_cast<uint64_t>(pos), 20); }
  ApeRing ring_{20};
};

// Direction 0 searches towards newer elements and 1 towards older ones, ending at the last kept
// element instead of going round. The start is skipped: an ACK with time-out searched from 2 is
// not found, though 2 itself matches.
TEST_F(ApeSearchTable, EveryKindConditionAndDirection) {
  // Negative codes cannot clash with positions, which run from 0 to 19.
  constexpr int kNotFound = -1, kBadPosition = -2, kBadRange = -3;
  struct Case {
    const char* name;
    int kind;
    int start;  // position of the selected element, -1 none
    int direction;
    int expected;  // position found, or a code above
    void (*edit)(ApeSearchCriteria&);
  };
  // A single position names only where the pattern starts, so "4" finds the three bytes at 4 to 6,
  // while a range must hold the whole pattern: 10,12 fits and 10,11 does not. A bad position is
  // refused only when there is a pattern to look for.
  const Case cases[] = {
      {"PAC forward without selection", kSearchPac, -1, 0, 1, nullptr},
      {"PAC backward (a PAC without data counts)", kSearchPac, 15, 1, 13, nullptr},
      {"PAC with SID 7", kSearchPac, -1, 0, 8, [](ApeSearchCriteria& c) { c.sid = "7"; }},
      {"SID 0 means any sender", kSearchPac, -1, 0, 1, [](ApeSearchCriteria& c) { c.sid = "0"; }},
      {"SID 300 means any sender", kSearchPac, -1, 0, 1, [](ApeSearchCriteria& c) { c.sid = "300"; }},
      {"SID not a number means any", kSearchPac, -1, 0, 1, [](ApeSearchCriteria& c) { c.sid = "x1"; }},
      {"PAC DID 0: broadcast", kSearchPac, -1, 0, 4, [](ApeSearchCriteria& c) { c.pacDid = "0"; }},
      {"PAC with CRC error", kSearchPac, -1, 0, 8, [](ApeSearchCriteria& c) { c.crc = true; }},
      {"PAC incomplete", kSearchPac, -1, 0, 8, [](ApeSearchCriteria& c) { c.incomplete = true; }},
      {"PAC with time-out: none", kSearchPac, -1, 0, kNotFound, [](ApeSearchCriteria& c) { c.timeout = true; }},
      {"pattern at position 4", kSearchPac, -1, 0, 1,
       [](ApeSearchCriteria& c) { c.data = "0x41,0x42,0x43"; c.position = "4"; }},
      {"pattern at position 5", kSearchPac, -1, 0, 4,
       [](ApeSearchCriteria& c) { c.data = "0x41,0x42,0x43"; c.position = "5"; }},
      {"quoted pattern anywhere", kSearchPac, -1, 0, 1, [](ApeSearchCriteria& c) { c.data = "\"ABC\""; }},
      {"pattern in range 10,12", kSearchPac, -1, 0, 15,
       [](ApeSearchCriteria& c) { c.data = "65,66,67"; c.position = "10,12"; }},
      {"pattern in range 10,11: too short", kSearchPac, -1, 0, kNotFound,
       [](ApeSearchCriteria& c) { c.data = "65,66,67"; c.position = "10,11"; }},
      {"pattern in a long packet", kSearchPac, -1, 0, 8, [](ApeSearchCriteria& c) { c.data = "\"ASCII\""; }},
      {"a PAC without data is skipped", kSearchPac, 12, 0, 15, [](ApeSearchCriteria& c) { c.data = "0"; }},
      {"position 600 refused", kSearchPac, -1, 0, kBadPosition,
       [](ApeSearchCriteria& c) { c.data = "1"; c.position = "600"; }},
      {"range 20,10 refused", kSearchPac, -1, 0, kBadRange,
       [](ApeSearchCriteria& c) { c.data = "1"; c.position = "20,10"; }},
      {"position ignored without a pattern", kSearchPac, -1, 0, 1, [](ApeSearchCriteria& c) { c.position = "600"; }},
      {"ACK", kSearchAck, -1, 0, 2, nullptr},
      {"ACK with time-out after the first", kSearchAck, 2, 0, kNotFound, [](ApeSearchCriteria& c) { c.timeout = true; }},
      {"FBE", kSearchFbe, -1, 0, 3, nullptr},
      {"FBE with time-out to 9", kSearchFbe, -1, 0, 7,
       [](ApeSearchCriteria& c) { c.timeout = true; c.fbeDid = "9"; }},
      {"NAK", kSearchNak, -1, 0, 5, nullptr},
      {"ITT to 6", kSearchItt, -1, 0, 6, [](ApeSearchCriteria& c) { c.ittDid = "6"; }},
      {"ITT to 6 from the first", kSearchItt, 6, 0, 14, [](ApeSearchCriteria& c) { c.ittDid = "6"; }},
      {"UNKNOWN", kSearchUnknown, -1, 0, 9, nullptr},
      {"RECON ignores the time-out box", kSearchRecon, -1, 0, 10, [](ApeSearchCriteria& c) { c.timeout = true; }},
      {"EXTIN", kSearchExtin, -1, 0, 11, nullptr},
      {"alert burst error", kSearchAlertBurstError, -1, 0, 12, nullptr},
      {"time-out error", kSearchTimeoutError, -1, 0, 2, nullptr},
      {"time-out error backward", kSearchTimeoutError, 8, 1, 7, nullptr},
      {"DID error", kSearchDidError, -1, 0, 6, nullptr},
      {"forward from the newest", kSearchItt, 19, 0, kNotFound, nullptr},
      {"backward without selection (from the oldest)", kSearchItt, -1, 1, kNotFound, nullptr},
      {"backward across the ring's end", kSearchUnknown, 12, 1, 9, nullptr},
      {"the start itself is not examined", kSearchItt, 0, 0, 6, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ApeSearchCriteria c;
    c.kind = k.kind;
    c.direction = k.direction;
    if (k.edit) k.edit(c);
    std::optional<uint32_t> start;
    // A start of -1 leaves the optional empty, which is not the same as selecting position 0.
    if (k.start >= 0) start = Index(k.start);
    const ApeSearchResult r = RunApeSearch(ring_, start, c);
    switch (k.expected) {
      case kNotFound: EXPECT_EQ(r.status, ApeSearchResult::kNotFound); break;
      case kBadPosition: EXPECT_EQ(r.status, ApeSearchResult::kInvalidPosition); break;
      case kBadRange: EXPECT_EQ(r.status, ApeSearchResult::kInvalidRange); break;
      default:
        EXPECT_EQ(r.status, ApeSearchResult::kFound);
        EXPECT_EQ(r.index, Index(k.expected));
    }
  }
}

// The view starts ten elements above the given one, so position 15 gives 5.
TEST_F(ApeSearchTable, ViewStartCountsFromTheOldestElement) {
  EXPECT_EQ(ApeViewStartFor(ring_, Index(15)), Index(5));
  EXPECT_EQ(ApeViewStartFor(ring_, Index(3)), Index(0));  // fewer than ten above: the oldest
  EXPECT_EQ(ApeViewStartFor(ring_, Index(12)), Index(2));  // slot 2 shown from slot 12: across the end
}

}  // namespace
}  // namespace vx::ui
