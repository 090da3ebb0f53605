/*
 * Pins the exact bytes exchanged with plug-ins, so that a changed field order, width or padding
 * shows up at once. Control messages have a fixed size of 64 bytes, with an 8-byte head and the
 * payload after it; element messages have a 16-byte head and as much data as the packet brings.
 * Numbers of more than one byte go out lowest byte first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "plugins/plugin_protocol.h"

namespace {

std::vector<uint8_t> Bytes(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> Padded(std::vector<uint8_t> head, std::size_t size) {
  // Filling up with zeros makes the comparison cover the unused payload too, so stray bytes there
  // fail the test.
  head.resize(size, 0);
  return head;
}

}  // namespace

TEST(PluginProtocol, ControlMessagesGoldenBytes) {
  S_PI_MESSAGE state = MakePiMessage(PI_CMSG_NOTIFY_HP, PI_SUB_STATE);
  SetPayloadU8(state, 2);
  EXPECT_EQ(Bytes(EncodePiMessage(state)), Padded({7, 0, 1, 0, 1, 0, 0, 0, 2}, 64));

  S_PI_MESSAGE value = MakePiMessage(PI_CMSG_NOTIFY_HP, PI_SUB_VALUE, 1);
  SetPayloadU32(value, 0x11223344);
  EXPECT_EQ(Bytes(EncodePiMessage(value)), Padded({7, 1, 0, 0, 4, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}, 64));

  S_PI_MESSAGE name = MakePiMessage(PI_CMSG_NOTIFY_HP, PI_SUB_CPIPE_HP);
  SetPayloadString(name, PiHostPipeName(0));
  // 28 is the length of the name without a terminator.
  std::vector<uint8_t> expected = {7, 0, 2, 0, 28, 0, 0, 0};
  for (char c : std::string("VELMORANTIX_PIPE_CONTROL_HP0")) expected.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(Bytes(EncodePiMessage(name)), Padded(expected, 64));

  EXPECT_EQ(Bytes(EncodePiMessage(MakePiMessage(PI_CMSG_QUERY_HP, PI_SUB_FILTER, 1))), Padded({5, 1, 6, 0}, 64));

  S_PI_MESSAGE request = MakePiMessage(PI_CMSG_REQUEST_PH, PI_REQ_STARTSTOP);
  // The reply keeps the request's sub code, 8, and carries the result 1 in the fourth byte.
  EXPECT_EQ(Bytes(EncodePiMessage(MakeReply(request, PI_CMSG_REPLY_PH, 1))), Padded({0x81, 0, 8, 1}, 64));
}

TEST(PluginProtocol, DecodeTakesExactlyOneMessageAndBoundsStrings) {
  S_PI_MESSAGE m;
  std::vector<uint8_t> bytes(64, 'A');
  EXPECT_FALSE(DecodePiMessage(std::span<const uint8_t>(bytes.data(), 63), m));
  bytes.push_back(0);
  EXPECT_FALSE(DecodePiMessage(bytes, m));
  bytes.pop_back();
  // The length bytes are 'A' as well and read 0x41414141, so the string's end cannot rest on them.
  // The payload has 64 - 8 = 56 bytes, and one is kept for the terminator.
  ASSERT_TRUE(DecodePiMessage(bytes, m));
  EXPECT_EQ(PayloadString(m), std::string(55, 'A'));  // no terminator sent: cut at 55
  SetPayloadString(m, std::string(80, 'B'));
  EXPECT_EQ(m.Length, 55u);
  EXPECT_EQ(PayloadString(m), std::string(55, 'B'));
}

TEST(PluginProtocol, ElementAndInfoMessagesGoldenBytes) {
  uint8_t out[kPiMaxElementMessage];
  const uint8_t data[3] = {0xAA, 0xBB, 0xCC};
  PacMessageFields pac{0x0000000102030405ull, 7, 9, 3, true, false};
  std::size_t n = BuildPacMessage(pac, data, out);
  EXPECT_EQ(Bytes(std::span<const uint8_t>(out, n)),
            (std::vector<uint8_t>{5, 4, 3, 2, 1, 0, 0, 0, 7, 0, 0x0C, 1, 7, 9, 3, 0, 0xAA, 0xBB, 0xCC}));

  // No data: 16 bytes, Length still the packet's length.
  pac = PacMessageFields{1, 1, 2, 300, false, true};
  // 300 is 0x012C, sent as 0x2C, 0x01.
  n = BuildPacMessage(pac, {}, out);
  EXPECT_EQ(Bytes(std::span<const uint8_t>(out, n)),
            (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0x0C, 0, 1, 2, 0x2C, 0x01}));

  // A length beyond the largest packet sends 508 bytes; missing bytes are 0.
  pac = PacMessageFields{0, 1, 2, 600, false, false};
  n = BuildPacMessage(pac, data, out);
  EXPECT_EQ(n, 524u);
  // The two messages built before were 19 and 16 bytes long and never reached index 19, so this
  // zero has to come from the builder's own filling after the three data bytes.
  EXPECT_EQ(out[16 + 3], 0);

  uint8_t info[kPiInfoMessageSize];
  BuildInfoMessage(0x10, 0x20, info);
  EXPECT_EQ(Bytes(info), (std::vector<uint8_t>{0x10, 0, 0, 0, 0x20, 0, 0, 0, 4, 0, 0x34, 0, 0, 0, 0, 0}));
}

TEST(PluginProtocol, FilterKindsAndNames) {
  EXPECT_EQ(FilterDataKind(0x00000000), PiDataKind::Elements);
  // With all the lower 28 bits set the kind is still Elements, so those bits do not choose it.
  EXPECT_EQ(FilterDataKind(0x0FFFFFFF), PiDataKind::Elements);
  EXPECT_EQ(FilterDataKind(0x80000000), PiDataKind::Raw);
  EXPECT_EQ(FilterDataKind(0x40000000), PiDataKind::None);
  EXPECT_EQ(PiPlugPipeName(65535), "VELMORANTIX_PIPE_CONTROL_PH65535");
  EXPECT_EQ(PiDataPipeName(12), "VELMORANTIX_PIPE_DATA_12");
  EXPECT_TRUE(IsPiPipeName("VELMORANTIX_PIPE_DATA_12"));
  // The whole name must fit the pattern: a valid name with a path before it or a slash after its
  // number is refused.
  EXPECT_FALSE(IsPiPipeName("../VELMORANTIX_PIPE_DATA_12"));
  EXPECT_FALSE(IsPiPipeName("VELMORANTIX_PIPE_DATA_1/x"));
}
