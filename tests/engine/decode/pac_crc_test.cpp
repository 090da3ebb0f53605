#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <cstdint>
#include <string_view>
#include <vector>

#include "decode/pac_crc.h"

using namespace vx;

TEST(PacCrc, CheckValueOfCrc16Arc) {
  constexpr std::string_view check = "123456789";
  const std::vector<uint8_t> bytes(check.begin(), check.end());
  EXPECT_EQ(Crc16Arc(bytes), 0xBB3D);
  EXPECT_EQ(Crc16Arc({}), 0x0000);
}

TEST(PacCrc, PacketsAsOnTheWire) {
  // Short packet: 01 05 09 09 FD 11 22 33.
  const std::vector<uint8_t> shortData = {0x11, 0x22, 0x33};
  EXPECT_EQ(CalcPacCrc(5, 9, 3, shortData, 256), 0x4871);
  // The same packet on a 128-byte page has the count byte 0x7D.
  const std::vector<uint8_t> pageData = {0xAA, 0x55};
  EXPECT_EQ(CalcPacCrc(7, 0, 2, pageData, 128), 0xF0CF);

  // Long packet: 01 20 30 30 00 D4 and 300 data bytes 00, 01, ... FF, 00, ...
  std::vector<uint8_t> longData(300);
  for (std::size_t i = 0; i < longData.size(); ++i) longData[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(CalcPacCrc(0x20, 0x30, 300, longData, 256), 0x8288);

  // The checksum equals CRC-16/ARC over the assembled bytes, and appended low
  // byte first it leaves a zero remainder.
  std::vector<uint8_t> wire = {0x01, 5, 9, 9, 0xFD, 0x11, 0x22, 0x33};
  const uint16_t crc = CalcPacCrc(5, 9, 3, shortData, 256);
  EXPECT_EQ(Crc16Arc(wire), crc);
  wire.push_back(static_cast<uint8_t>(crc & 0xFF));
  wire.push_back(static_cast<uint8_t>(crc >> 8));
  EXPECT_EQ(Crc16Arc(wire), 0);
}

TEST(PacCrc, OnlyTheLengthBytesCountAndNothingBeyondTheData) {
  const std::vector<uint8_t> buffer = {0x11, 0x22, 0x33, 0x99, 0x98};
  EXPECT_EQ(CalcPacCrc(5, 9, 3, buffer, 256), 0x4871);
  // Fewer bytes captured than the header announced: only those are read.
  const std::vector<uint8_t> partial = {0x11};
  const std::vector<uint8_t> wire = {0x01, 5, 9, 9, 0xFD, 0x11};
  EXPECT_EQ(CalcPacCrc(5, 9, 3, partial, 256), Crc16Arc(wire));
}

TEST(PacCrc, EveryRunLengthAndStartMatchesTheBitwiseDefinition) {
  // Runs of every length up to 40 bytes, from any running value, against
  // the bit-by-bit definition of CRC-16/ARC.
  auto bitwise = [](const std::vector<uint8_t>& bytes, uint16_t crc) {
    for (uint8_t b : bytes) {
      crc ^= b;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
  };
  uint32_t seed = 12345;
  for (std::size_t len = 0; len <= 40; ++len) {
    std::vector<uint8_t> bytes(len);
    for (auto& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    const uint16_t start = static_cast<uint16_t>(seed >> 8);
    EXPECT_EQ(Crc16Arc(bytes, start), bitwise(bytes, start)) << "length " << len;
  }
}

TEST(PacCrc, InPlaceMatchesTheCopyingFormAndKeepsTheData) {
  // Short, the longest short, long and the longest packets; data fewer than
  // announced; every length with one count byte or two.
  struct Case {
    uint8_t sid, did;
    uint16_t length;
    std::size_t captured;
    uint32_t pageSize;
  };
  const Case cases[] = {{5, 9, 3, 3, 256},     {7, 0, 2, 2, 128},      {1, 2, 0, 0, 256},
                        {3, 4, 253, 253, 256}, {0x20, 0x30, 300, 300, 256}, {9, 8, 508, 508, 256},
                        {9, 8, 512, 508, 256}, {5, 9, 60, 17, 256},    {5, 0, 16, 16, 256}};
  for (const Case& c : cases) {
    std::vector<uint8_t> data(c.captured);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    std::array<uint8_t, kPacCrcHeadRoom + 512> storage;
    storage.fill(0xEE);
    const std::span<uint8_t> buffer = std::span(storage).first(kPacCrcHeadRoom + data.size());
    std::copy(data.begin(), data.end(), buffer.begin() + kPacCrcHeadRoom);
    EXPECT_EQ(CalcPacCrcInPlace(c.sid, c.did, c.length, buffer, c.pageSize),
              CalcPacCrc(c.sid, c.did, c.length, data, c.pageSize))
        << "length " << c.length << ", " << c.captured << " bytes";
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin() + kPacCrcHeadRoom));
  }
}
