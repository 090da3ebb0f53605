/*
 * Checks the CSV text that WriteApeCsv makes from a ring against expected lines. Tests fill a ring
 * through Store, the export hands its bytes to a callback, and Lines joins these and splits the
 * text at CR LF for comparison. The last test calls ApeCsvLine directly and needs no ring.
 */
#include "monitors/protocol_monitor/ape_csv_export.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ui/monitors/protocol_monitor/ape_test_support.h"

namespace vx::ui {
namespace {

// 2021-01-01 00:00:00 UTC in 50 ns ticks (01:00 in the tests' time zone).
constexpr uint64_t kT0 = 1609459200ull * 20'000'000ull;

// Joins the pieces the callback gets before splitting them, so a CR LF that falls across two
// pieces is still found.
std::vector<std::string> Lines(const ApeRing& ring, const ApeCsvOptions& o) {
  std::string text;
  EXPECT_TRUE(WriteApeCsv(ring, o, [&](std::span<const uint8_t> b) {
    text.append(reinterpret_cast<const char*>(b.data()), b.size());
    return true;
  }));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    // Without this break an unterminated rest would loop forever: npos + 2 wraps round to 1 and
    // the search starts again near the front.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class ApeCsvExportTest : public test::ApeParamsFixture {};

TEST_F(ApeCsvExportTest, AFilteredListExportsOnlyItsLinesNumberedAmongAllElements) {
  ApeRing ring(20);
  const uint16_t types[] = {APE_TYPE_ACK, APE_TYPE_ITT, APE_TYPE_PAC, APE_TYPE_ACK, APE_TYPE_ITT,
                            APE_TYPE_PAC, APE_TYPE_ITT, APE_TYPE_ACK, APE_TYPE_ITT, APE_TYPE_PAC};
  const uint8_t data[4] = {0x41, 0x0a, 0xff, 0x00};
  for (std::size_t i = 0; i < std::size(types); ++i) {
    // The sender is the index plus one, which keeps the two columns apart: element 2 comes out
    // with number 2 and sender 3.
    S_APE_ELEMENT e = test::Element(types[i], static_cast<uint8_t>(i + 1), 0, kT0 + i * 20'000);  // 1 ms apart
    if (types[i] == APE_TYPE_PAC) {
      e.Length = 4;
      // Element 5 has a Length of 4 but only 2 stored bytes, so its last two come out as question
      // marks.
      e.Stored = static_cast<uint16_t>(i == 5 ? 2 : 4);
      e.Tries = static_cast<uint16_t>(i == 9 ? 3 : 1);
      if (i == 9) e.wFlags = APE_FLAG_CRC_ERROR | APE_FLAG_INCOMPLETE;
    }
    ring.Store(e, data, true);
  }
  ApeCsvOptions o;
  o.viewFilter = APE_TYPE_PAC;
  const std::vector<std::string> lines = Lines(ring, o);
  // Timediff counts from the line exported before, not from the previous element in the ring: 5 ms
  // less 2 ms gives 3.000 ms, although element 4 is only 1 ms older.
  const std::vector<std::string> want = {
      "Number;Type;Timestamp;Timediff;Status;Sender;Receiver;Length;Data ",
      "2;PAC;2021-01-01T01:00:00.002,000.0; ;;3;0;4;41 0a ff 00  ",
      "5;PAC;2021-01-01T01:00:00.005,000.0;3.000 ms;;6;0;4;41 0a ?? ??  ",
      "9;PAC;2021-01-01T01:00:00.009,000.0;4.000 ms;3 Transmission trys, Incomplete, CRC-Error;10;0;4;41 0a ff 00  ",
  };
  EXPECT_EQ(lines, want);
}

TEST_F(ApeCsvExportTest, EveryTypeWithItsSenderReceiverAndStatusRules) {
  ApeRing ring(20);
  // A sender of 0 is shown by type: ACK and ITT give a question mark, FBE gives 0x00.
  ring.Store(test::Element(APE_TYPE_ACK, 0, 5, kT0, APE_FLAG_TIMEOUT), nullptr, true);
  ring.Store(test::Element(APE_TYPE_NAK, 7, 0, kT0 + 10), nullptr, true);
  ring.Store(test::Element(APE_TYPE_FBE, 0, 0x20, kT0 + 20, APE_FLAG_DID_ERROR | APE_FLAG_ALE), nullptr, true);
  ring.Store(test::Element(APE_TYPE_ITT, 0, 9, kT0 + 30), nullptr, true);
  ring.Store(test::Element(APE_TYPE_RECON, 0, 0, kT0 + 40), nullptr, true);
  // The sender 0x86 is not exported: the node columns stay blank here as for RECON and EXTIN.
  ring.Store(test::Element(APE_TYPE_UNKNOWN, 0x86, 0, kT0 + 50), nullptr, true);
  ring.Store(test::Element(APE_TYPE_EXTIN, APE_EXTIN_TTL | APE_EXTIN_RISING, 0, kT0 + 60), nullptr, true);
  S_APE_ELEMENT pac = test::Element(APE_TYPE_PAC, 0xfe, 0x0a, kT0 + 70, APE_FLAG_NO_DATA);
  // Hex mode covers the length too, so 200 becomes 0xc8.
  pac.Length = 200;
  ring.Store(pac, nullptr, true);
  ApeCsvOptions o;
  o.nodeIdMode = 1;
  const std::vector<std::string> lines = Lines(ring, o);
  // The header and eight elements. This has to be an ASSERT, since begin() + 1 below needs a
  // non-empty vector.
  ASSERT_EQ(lines.size(), 9u);
  const std::vector<std::string> want = {
      "0;ACK;2021-01-01T01:00:00.000,000.0; ;Timeout;?;0x05; ;  ",
      "1;NAK;2021-01-01T01:00:00.000,000.5;0.5 µs;;0x07;0x00; ;  ",
      "2;FBE;2021-01-01T01:00:00.000,001.0;0.5 µs;ALE, DID Error;0x00;0x20; ;  ",
      "3;ITT;2021-01-01T01:00:00.000,001.5;0.5 µs;;?;0x09; ;  ",
      "4;RECON;2021-01-01T01:00:00.000,002.0;0.5 µs;; ; ; ;  ",
      "5;UNKNOWN;2021-01-01T01:00:00.000,002.5;0.5 µs;; ; ; ;  ",
      "6;EXTIN;2021-01-01T01:00:00.000,003.0;0.5 µs;; ; ; ;  ",
      "7;PAC;2021-01-01T01:00:00.000,003.5;0.5 µs;;0xfe;0x0a;0xc8;n.a. ",
  };
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), want);
}

TEST_F(ApeCsvExportTest, APacExportsEveryByteQuestionMarksBeyondTheCapturedOnes) {
  ApeRing ring(4);
  // Filled with 0xab well past the 100 stored bytes, so a byte exported from beyond them would
  // show as ab.
  std::vector<uint8_t> data(508, 0xab);
  S_APE_ELEMENT pac = test::Element(APE_TYPE_PAC, 1, 2, kT0);
  pac.Length = 300;
  pac.Stored = 100;
  ring.Store(pac, data.data(), true);
  const std::vector<std::string> lines = Lines(ring, ApeCsvOptions{});
  ASSERT_EQ(lines.size(), 2u);
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += "ab ";
  for (int i = 0; i < 200; ++i) bytes += "?? ";
  // Each byte brings its own trailing space and the line ends with one more.
  EXPECT_EQ(lines[1], "0;PAC;2021-01-01T01:00:00.000,000.0; ;;1;2;300;" + bytes + " ");
}

TEST_F(ApeCsvExportTest, AnEmptyRingExportsTheHeaderOnly) {
  ApeRing ring(4);
  EXPECT_EQ(Lines(ring, ApeCsvOptions{}).size(), 1u);
}

TEST_F(ApeCsvExportTest, NodeDescriptionsComeOutAsUtf8) {
  ApeCsvOptions o;
  o.nodeIdMode = 2;
  o.aliases = DefaultNodeMap();
  // The literal is split because a hex escape takes in every hex digit after it, here the f and e.
  SetNodeDescription(o.aliases[3], "Pr\xfc" "fer");  // Windows-1252 "Prüfer"
  const std::string line = ApeCsvLine(4, test::Element(APE_TYPE_FBE, 3, 4, kT0), {}, nullptr, o);
  // Node 4 keeps its default description, which is its number.
  EXPECT_NE(line.find(";Pr\xc3\xbc" "fer;4;"), std::string::npos) << line;
}

}  // namespace
}  // namespace vx::ui
