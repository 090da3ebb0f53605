/*
 * Pins the exact texts shown for times, numbers, symbols and bit rates. Times count in ticks of 50
 * ns, 20,000,000 to the second, and digits that don't fit are cut, not rounded. Most cases sit on
 * either side of a unit change, a sign or the end of a value range, where a small change in the
 * arithmetic shows first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/bit_rate_names.h"
#include "core/text_format.h"

using namespace vx;

namespace {

constexpr uint64_t kTicksPerSec = 20'000'000;
// Spelled as bytes so that the expected text does not depend on the compiler's source character
// set.
const std::string kMicro = "\xC2\xB5";  // "µ" in UTF-8

struct TimeDiffCase {
  // Asks for a plus sign on values that are not negative.
  bool isSigned;
  int64_t ticks;
  std::string text;
};

}  // namespace

TEST(TextFormat, TimeDiffTexts) {
  // A unit is kept up to and including 1000 of it, measured after the cut. 20,001 ticks are
  // 1000.05 µs, cut to 1000.0, and stay in µs; 20,002 ticks are 1000.1 µs and turn into 1.000 ms.
  // The smallest int64_t is included because its negation does not fit into the type.
  const TimeDiffCase cases[] = {
      {true, 0, "+0.0 " + kMicro + "s"},
      {false, 0, "0.0 " + kMicro + "s"},
      {false, 25, "1.2 " + kMicro + "s"},
      {false, 20'000, "1000.0 " + kMicro + "s"},  // exactly 1 ms
      {false, 20'001, "1000.0 " + kMicro + "s"},
      {false, 20'002, "1.000 ms"},
      {false, 246'913, "12.345 ms"},
      {false, 20'000'000, "1000.000 ms"},  // exactly 1 s
      {false, 20'000'002, "1.000 s"},
      {true, -3'000, "-150.0 " + kMicro + "s"},
      {true, 2'469, "+123.4 " + kMicro + "s"},
      {false, 1'234'567'890, "61.728 s"},
      {true, -1'234'567'890, "-61.728 s"},
      {false, 40'000'000'000, "2000.000 s"},
      {false, 200'000'000'000, "10000.000 s"},  // exactly 10,000 s
      {false, 200'000'020'000, "> 10,000 s"},
      {false, 400'000'000'000, "> 10,000 s"},
      {true, 400'000'000'000, "> +10,000 s"},
      {true, std::numeric_limits<int64_t>::min(), "> -10,000 s"},
      {false, std::numeric_limits<int64_t>::max(), "> 10,000 s"},
      // A negative value in unsigned mode keeps its sign instead of wrapping.
      {false, -3'000, "-150.0 " + kMicro + "s"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatTimeDiff(c.isSigned, c.ticks), c.text) << c.isSigned << " " << c.ticks;
}

TEST(TextFormat, ThousandSeparators) {
  // The sign does not count as a digit: -123456 must not become "-,123,456". Empty text and a lone
  // sign pass through unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"1234567", "1,234,567"}, {"-123456", "-123,456"}, {"-123", "-123"}, {"123", "123"},
      {"-12", "-12"},           {"-1234", "-1,234"},     {"1234", "1,234"}, {"123456", "123,456"},
      {"0", "0"},               {"", ""},                {"-", "-"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(InsertThousandSeparators(in), out) << in;
  EXPECT_EQ(RemoveThousandSeparators("1,234,567"), "1234567");
  // Only the commas go; the decimal point stays.
  EXPECT_EQ(RemoveThousandSeparators("-1,234.567"), "-1234.567");
}

TEST(TextFormat, StatValues) {
  struct Case {
    uint32_t format;
    int64_t value;
    std::string text;
  };
  // Formats 1 and 3 group the digits, 2 writes a time difference, and 4 shows thousandths:
  // 1,234,567 gives 1,234.567. For -5 the whole part is -5 / 1000 = 0, which has no sign, so the
  // minus has to be written separately.
  const Case cases[] = {
      {1, 1'234'567, "1,234,567"},
      {1, 0, "0"},
      {1, -1'234, "-1,234"},
      {1, std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
      {3, 1'000, "1,000"},
      {2, 25, "1.2 " + kMicro + "s"},
      {2, 1'234'567'890, "61.728 s"},
      {4, 1'234'567, "1,234.567"},
      {4, -1'234'567, "-1,234.567"},
      {4, 999, "0.999"},
      {4, -5, "-0.005"},
      {4, 1'000, "1.000"},
      {4, -1'000, "-1.000"},
      {4, 0, "0.000"},
      {4, 1'000'000'007, "1,000,000.007"},
      {0, 1, ""},  // unknown formats give no text
      {5, 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatStatValue(c.format, c.value), c.text) << c.format << " " << c.value;
}

// Tests run with TZ=Europe/Zurich: UTC+2 in summer, UTC+1 in winter.
TEST(TextFormat, TimeStampInLocalTime) {
  const uint64_t summer = 1'714'991'696ull * kTicksPerSec;  // 2024-05-06T10:34:56Z
  const uint64_t fraction = 15'782'468;                     // 0.7891234 s
  EXPECT_EQ(FormatTimeStamp(summer + fraction, false), "12:34:56.789,123.4");
  EXPECT_EQ(FormatTimeStamp(summer + fraction, true), "2024-05-06T12:34:56.789,123.4");
  // One tick before the next second is 0.99999995 s; rounding would give a full second, cutting
  // keeps .999,999.9.
  EXPECT_EQ(FormatTimeStamp(summer + kTicksPerSec - 1, false), "12:34:56.999,999.9");

  const uint64_t winter = 1'704'164'645ull * kTicksPerSec;  // 2024-01-02T03:04:05Z
  EXPECT_EQ(FormatTimeStamp(winter, true), "2024-01-02T04:04:05.000,000.0");
  EXPECT_EQ(FormatTimeStamp(winter + 1, false), "04:04:05.000,000.0");  // 50 ns is cut
}

TEST(TextFormat, TimeStampAfter2038) {
  // Past 2,147,483,647 seconds, the limit of a signed 32-bit time.
  const uint64_t t = 2'210'241'600ull * kTicksPerSec;  // 2040-01-15T12:00:00Z
  EXPECT_EQ(FormatTimeStamp(t, true), "2040-01-15T13:00:00.000,000.0");
  // The largest time stamp lies in the year 31,197.
  const std::string last = FormatTimeStamp(std::numeric_limits<uint64_t>::max(), true);
  EXPECT_EQ(last.substr(0, 6), "31197-");
  // The year has five digits here, so the fraction is taken from the end. The remainder of
  // 9,551,615 ticks is 477,580.75 µs, cut to 477,580.7.
  EXPECT_EQ(last.substr(last.size() - 10), ".477,580.7");
}

TEST(TextFormat, DateTime) {
  // Takes seconds, not ticks, and writes the month before the day.
  EXPECT_EQ(FormatDateTime(1'714'998'600), "05/06/2024 14:30:00");  // 12:30:00Z
  EXPECT_EQ(FormatDateTime(0), "01/01/1970 01:00:00");
  // A time the calendar conversion can't represent gives zeros in every field.
  EXPECT_EQ(FormatDateTime(std::numeric_limits<int64_t>::max()), "00/00/0000 00:00:00");
}

TEST(TextFormat, NamesOfSymbolsAndBitRates) {
  EXPECT_EQ(GetArcnetSymbolName(0x01), "PAC");
  EXPECT_EQ(GetArcnetSymbolName(0x04), "ITT");
  EXPECT_EQ(GetArcnetSymbolName(0x15), "NAK");
  EXPECT_EQ(GetArcnetSymbolName(0x85), "FBE");
  EXPECT_EQ(GetArcnetSymbolName(0x86), "ACK");
  EXPECT_EQ(GetArcnetSymbolName(0x05), "");
  EXPECT_EQ(g_SignTexts[0], "");
  EXPECT_EQ(g_SignTexts[1], "-");
  EXPECT_EQ(g_SignTexts[2], "+");
  EXPECT_EQ(BitRateName(0), "10 MBit/s");
  EXPECT_EQ(BitRateName(9), "19.5 kBit/s");
  EXPECT_EQ(BitRateName(10), "");
}
