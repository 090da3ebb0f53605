/*
 * Pins the 32-byte stored form of an element and the test for a single type bit. One element is
 * written and compared with golden bytes, then a copy with altered unused bytes is read back, so
 * writing and reading are checked separately.
 */
#include "decode/ape_element.h"

#include <gtest/gtest.h>

#include <array>

TEST(ApeElement, RecordGoldenBytes) {
  S_APE_ELEMENT e;
  e.SetTime(0x1122334455667788ull);
  e.Type = APE_TYPE_PAC;
  e.wFlags = APE_FLAG_CRC_ERROR | APE_FLAG_TRIGGER;
  e.Sid = 0x12;
  e.Did = 0x34;
  e.Length = 0x01FC;
  e.Stored = 0x0102;
  e.Crc = 0xBEEF;
  e.Tries = 3;
  uint8_t buffer[4] = {};
  // A pointer that is not null shows that the writer puts zeros in its place instead of an
  // address.
  e.Data = buffer;  // never written
  std::array<uint8_t, kApeRecordSize> out;
  // The fill makes any byte the writer skips differ from the golden zeros.
  out.fill(0xCC);
  WriteApeRecord(e, out);
  // All numbers are little-endian. The low half of the time comes first, so its eight bytes read
  // as one 64-bit value.
  const std::array<uint8_t, kApeRecordSize> golden = {
      0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // time low, high
      0x01, 0x00, 0x02, 0x10,                          // type, flags
      0x12, 0x34,                                      // sid, did
      0xFC, 0x01, 0x02, 0x01,                          // length, stored
      0xEF, 0xBE, 0x03, 0x00,                          // crc, tries
      0x00, 0x00,                                      // reserved
      0x00, 0x00, 0x00, 0x00,                          // data pointer: no meaning
      0x00, 0x00, 0x00, 0x00};                         // reserved
  EXPECT_EQ(out, golden);

  std::array<uint8_t, kApeRecordSize> dirty = golden;
  // Byte 22 belongs to the first reserved field and byte 25 to the data pointer; both must come
  // back as zero and null.
  dirty[22] = 0xAA;  // reserved and data bytes are ignored when read
  dirty[25] = 0x55;
  const S_APE_ELEMENT back = ReadApeRecord(dirty);
  EXPECT_EQ(back.Time(), 0x1122334455667788ull);
  EXPECT_EQ(back.Type, APE_TYPE_PAC);
  EXPECT_EQ(back.wFlags, APE_FLAG_CRC_ERROR | APE_FLAG_TRIGGER);
  EXPECT_EQ(back.Sid, 0x12);
  EXPECT_EQ(back.Did, 0x34);
  EXPECT_EQ(back.Length, 0x01FC);
  EXPECT_EQ(back.Stored, 0x0102);
  EXPECT_EQ(back.Crc, 0xBEEF);
  EXPECT_EQ(back.Tries, 3);
  EXPECT_EQ(back.Reserved1, 0);
  EXPECT_EQ(back.Data, nullptr);
}

TEST(ApeElement, SingleTypeBits) {
  for (uint16_t t : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}) EXPECT_TRUE(IsSingleApeType(t)) << t;
  // 0x100 is a single bit too, but lies above the eight type bits; 0x81 has two bits set.
  for (uint16_t t : {0x00, 0x03, 0x100, 0x81, 0xFFFF}) EXPECT_FALSE(IsSingleApeType(t)) << t;
}
