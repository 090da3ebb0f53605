// The adapter identity's pieces: the hardware version through its text, the
// serial text as a number, and the PCI/PCMCIA adapter's version tuples.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string_view>

#include "driver/adapter_identity.h"

namespace vx {
namespace {

TEST(AdapterIdentity, HardwareVersionGoesThroughItsText) {
  EXPECT_EQ(HardwareVersionText(0x0123), "  01.23");
  EXPECT_EQ(HardwareVersionFromText("  01.23"), 0x0123);
  EXPECT_EQ(HardwareVersionFromText("V 01.02"), 0x0102);
  EXPECT_EQ(HardwareVersionFromText("V 01.0"), std::nullopt);   // too short
  EXPECT_EQ(HardwareVersionFromText("  01.ab"), std::nullopt);  // not digits
  S_DRV_VERSIONS v;
  std::memcpy(v.SerialNumber, "24900123", 8);  // not terminated
  v.HardwareVersion = 0x0099;
  v.FirmwareVersion = 0x0105;
  AdapterIdentity id;
  ASSERT_TRUE(TakeUsbVersions(id, v));
  EXPECT_EQ(id.hwSerial, 24900123u);
  EXPECT_EQ(id.hwVersion, 0x0099);
  EXPECT_EQ(id.firmwareVersion, 0x0105);
  EXPECT_EQ(id.osVersion, kLinuxOsCode);
}

TEST(AdapterIdentity, SerialTextReadsItsLeadingDigits) {
  const struct { std::string_view text; std::optional<uint32_t> value; } cases[] = {
      {"03512345", 3512345}, {"249", 249}, {"", 0}, {"X123", 0}, {"12 34", 12},
      {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {"0350000000000000", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(SerialFromText(c.text), c.value) << c.text;
}

// A tuple block: a device tuple, then the level-1 version tuple with the
// given names, version text and serial text, the rest 0xFF.
std::array<uint8_t, kDrvVersionTupleSize> Tuples(std::string_view maker, std::string_view product,
                                                 std::string_view version, std::string_view serial) {
  std::array<uint8_t, kDrvVersionTupleSize> b{};
  b.fill(0xFF);
  std::size_t p = 0;
  for (uint8_t x : {0x01, 0x03, 0xD9, 0x01, 0xFF}) b[p++] = x;
  for (uint8_t x : {0x15, 0x00, 0x04, 0x01}) b[p++] = x;
  const auto put = [&](std::string_view s) {
    for (char c : s) if (p < b.size()) b[p++] = static_cast<uint8_t>(c);
    if (p < b.size()) b[p++] = 0;
  };
  put(maker);
  put(product);
  const std::size_t versionAt = p;
  put(version);
  while (p < versionAt + 10) b[p++] = 0;
  put(serial);
  return b;
}

TEST(AdapterIdentity, VersionTupleGivesVersionAndSerialTexts) {
  const auto texts = ParseVersionTuple(Tuples(kAdapterMakerName, kAdapterProductName, "V 01.23 A", "03500042"));
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->version, "V 01.23");  // seven characters
  EXPECT_EQ(texts->serial, "03500042");
  EXPECT_EQ(HardwareVersionFromText(texts->version), 0x0123);
}

TEST(AdapterIdentity, VersionTupleRefusesOtherAdaptersAndTruncatedBlocks) {
  EXPECT_FALSE(ParseVersionTuple(Tuples("OTHER AG", kAdapterProductName, "V 01.23", "035")));
  EXPECT_FALSE(ParseVersionTuple(Tuples(kAdapterMakerName, "OTHER", "V 01.23", "035")));
  // No level-1 version tuple at all.
  std::array<uint8_t, kDrvVersionTupleSize> none{};
  none.fill(0xFF);
  EXPECT_FALSE(ParseVersionTuple(none));
  // A serial text that runs to the end of the block.
  auto open = Tuples(kAdapterMakerName, kAdapterProductName, "V 01.23", "0");
  std::fill(open.begin() + 54, open.end(), '7');  // from the serial text on (10 bytes after the version text at 44)
  EXPECT_FALSE(ParseVersionTuple(open));
}

}  // namespace
}  // namespace vx
