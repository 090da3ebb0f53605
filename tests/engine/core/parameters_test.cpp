/*
 * Pins the byte layout of the parameter block, its default values and its text handling. Expected
 * images are built by hand from literal offsets and compared with what SerializeParameters writes,
 * so a moved, resized or forgotten member shows up as a byte difference. Random images go through
 * both directions to cover bytes that no default touches.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "platform/byte_order.h"

namespace {

using Image = std::vector<uint8_t>;

Image Serialized(const S_PARAMETERS& p) {
  Image out(kParametersSize);
  SerializeParameters(p, out.data());
  return out;
}

Image RandomImage(uint32_t seed) {
  // mt19937 gives the same sequence for a seed on every platform, so a failing image can be
  // produced again.
  std::mt19937 rng(seed);
  Image bytes(kParametersSize);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

void Put16(Image& img, std::size_t off, uint16_t v) { vx::write_u16le(img.data() + off, v); }
void Put32(Image& img, std::size_t off, uint32_t v) { vx::write_u32le(img.data() + off, v); }
// Copies no terminator; the image must already be zero behind the text.
void PutText(Image& img, std::size_t off, const std::string& s) {
  std::memcpy(img.data() + off, s.data(), s.size());
}

// The defaults as documented, offsets written out by hand.
Image ExpectedDefaultImage() {
  Image img(kParametersSize, 0);
  Put16(img, 0x0004, 0x0001);        // ApeRecordFilter
  Put16(img, 0x0006, 0x0001);        // ApeViewFilter
  Put32(img, 0x0010, 1);             // PacDataOn
  PutText(img, 0x0014, "record.qar");
  PutText(img, 0x0214, "sample1.qar");
  PutText(img, 0x0414, "log.qal");
  Put32(img, 0x0618, 2);             // BitRateIndex
  Put32(img, 0x0620, 1);             // RealtimeReplay
  Put32(img, 0x0624, 1000);          // ApeMaxViewElements
  Put32(img, 0x062C, 1);             // ApeShowTimestamp
  Put32(img, 0x0630, 1);             // ApeShowTimeDiff
  Put32(img, 0x0638, 1);             // ToolTipsOn
  Put32(img, 0x0644, 2);             // OperatingMode: online
  Put32(img, 0x1258, 100000);        // ApeBufferSize
  Put16(img, 0x1260, 10);            // ApeUpdateInterval
  Put16(img, 0x1262, 1);             // GlobalStatLevels
  // 256 entries of two bytes run from 0x1264 to 0x1463, right up to LogActive at 0x1464.
  for (std::size_t id = 0; id < 256; ++id) Put16(img, 0x1264 + 2 * id, 1);  // NodeStatLevels
  Put32(img, 0x1464, 1);             // LogActive
  Put32(img, 0x146C, 1);             // LogClearOnConnect
  Put32(img, 0x1470, 0x000F);        // LogClasses
  Put32(img, 0x1474, 0x80FFFFFF);    // LogViewFilter
  Put16(img, 0x1484 + 12, 10);       // PreTriggerApe
  Put16(img, 0x1484 + 14, 100);      // PreTriggerRecord
  Put16(img, 0x1484 + 16, 100);      // PostTrigger
  Put32(img, 0x9590 + 8, 10);        // AlarmResetSeconds
  PutText(img, 0x95DC, "nodemap.qan");
  Put32(img, 0x96E4, 1);             // StatSortKey
  return img;
}

TEST(ParameterBlock, DefaultsGiveExactlyTheDocumentedImage) {
  S_PARAMETERS p;
  // The fill pattern makes a member that SetDefaultParameters leaves out appear as 0xA5 bytes
  // instead of a chance zero.
  std::memset(&p, 0xA5, sizeof p);   // whatever was there before is cleared
  SetDefaultParameters(p);
  const Image img = Serialized(p);
  ASSERT_EQ(img.size(), 38644u);
  EXPECT_EQ(img, ExpectedDefaultImage());  // every other byte zero

  EXPECT_EQ(vx::read_u16le(img.data() + 0x9552), 0);  // reserved after NetMapDataSel
  for (std::size_t e = 0; e < kTriggerEventCount; ++e)
    EXPECT_EQ(vx::read_u16le(img.data() + 0x1484 + 20 + 2076 * e + 26), 0) << "trigger event " << e;
  EXPECT_EQ(vx::ParamText(p.RecordFileName), "record.qar");
  EXPECT_EQ(p.OperatingMode, MODE_ONLINE);
}

TEST(ParameterBlock, ImageIsTheMemoryImageAndRoundTripsEveryByte) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    const Image bytes = RandomImage(seed);
    S_PARAMETERS p;
    DeserializeParameters(bytes.data(), p);
    // Only on a little-endian machine can the struct in memory equal the file bytes; elsewhere the
    // round trip below is the whole check.
    if constexpr (std::endian::native == std::endian::little) {
      EXPECT_EQ(std::memcmp(&p, bytes.data(), kParametersSize), 0) << "member placement differs";
    }
    // Random bytes also fill reserved members and the space after a text's end, so dropping or
    // clearing them in either direction fails here.
    EXPECT_EQ(Serialized(p), bytes);  // reserved members and bytes after terminators included
  }
}

// Sets mainly the last entry of each array, because its offset is wrong as soon as any entry
// before it has the wrong size.
TEST(ParameterBlock, MembersLandAtTheirOffsets) {
  S_PARAMETERS p;
  SetDefaultParameters(p);
  p.NetMapDataSel = 0x1234;
  p.ApeTimedRecording.TimedFromTime = -2;
  p.ApeTimedRecording.TimedState = 3;
  p.TriggerSettings.PostTrigger = kPostTriggerInfinite;
  p.TriggerSettings.TriggerEvents[13].EventIdLink = 1;
  p.TriggerSettings.TriggerEvents[13].EventDidSelect[255] = 1;
  p.HwTrigger.HwIdMask[255] = 0x7E;
  vx::SetParamText(p.SoundTable.Files[12], "a.wav");
  p.AlarmSettings.AlarmEvents[12] = 1;
  p.FpIdDisplayMode = 2;
  const Image img = Serialized(p);

  EXPECT_EQ(vx::read_u32le(img.data() + 0x9550), 0x1234u);  // 16 bits, then two zero bytes
  // The 64-bit time sits at 0x956C, which is not a multiple of 8, so default alignment would
  // insert padding and shift it. -2 is stored in two's complement.
  EXPECT_EQ(vx::read_u64le(img.data() + 0x9560 + 12), 0xFFFFFFFFFFFFFFFEull);
  EXPECT_EQ(vx::read_u32le(img.data() + 0x9560 + 28), 3u);
  EXPECT_EQ(vx::read_u16le(img.data() + 0x1484 + 16), 0xFFFF);
  // Trigger events start 20 bytes into their settings and take 2076 bytes each. Event 13 is the
  // last: 0x1484 + 20 + 14 * 2076 = 0x8620, where the hardware trigger begins.
  const std::size_t ev13 = 0x1484 + 20 + 13 * 2076;
  EXPECT_EQ(vx::read_u16le(img.data() + ev13 + 24), 1);
  // The 256 four-byte selections start at 1052 and end at 1052 + 1024 = 2076, the full size of an
  // event.
  EXPECT_EQ(vx::read_u32le(img.data() + ev13 + 1052 + 4 * 255), 1u);
  EXPECT_EQ(ev13 + 2076, 0x8620u);
  EXPECT_EQ(vx::read_u16le(img.data() + 0x8620 + 40 + 2 * 255), 0x7E);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(img.data() + 0x8848 + 12 * 256)), "a.wav");
  EXPECT_EQ(vx::read_u32le(img.data() + 0x9590 + 12 + 4 * 12), 1u);
  // The last member: 0x96F0 + 4 = 0x96F4, or 38644, the size of the whole image.
  EXPECT_EQ(vx::read_u32le(img.data() + 0x96F0), 2u);
}

TEST(ParameterBlock, TextsAreReadAndStoredWithinTheirArrays) {
  S_PARAMETERS p;
  std::memset(&p, 'x', sizeof p);  // no terminator anywhere
  // Without a terminator the text ends at the array's size instead of running on into the next
  // member.
  EXPECT_EQ(vx::ParamText(p.NodeMapFileName).size(), 256u);
  EXPECT_EQ(vx::ParamText(p.RecordFileName).size(), 512u);

  // 300 characters are cut to 255, which leaves the last of the 256 bytes for the terminator.
  vx::SetParamText(p.NodeMapFileName, std::string(300, 'n'));
  EXPECT_EQ(vx::ParamText(p.NodeMapFileName), std::string(255, 'n'));
  // 0x78 is 'x' from the fill above; a terminator written one byte too far would change this
  // value.
  EXPECT_EQ(p.NodeMapHex, 0x78787878u);  // the next member is untouched
  vx::SetParamText(p.NodeMapFileName, "");
  EXPECT_EQ(vx::ParamText(p.NodeMapFileName), "");
}

}  // namespace
