#include "platform/crc16_arc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace vx;

namespace {

// The checksum by its definition, one bit at a time.
uint16_t BitwiseCrc(const std::vector<uint8_t>& bytes, uint16_t crc) {
  for (const uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

}  // namespace

// Every length a packet can have and more, from any starting value: the
// short runs, the runs folded sixteen bytes at a time and their tails all
// agree with the definition.
TEST(Crc16Arc, AgreesWithTheBitwiseDefinitionAtEveryLength) {
  std::mt19937 rng(7);
  for (std::size_t n = 0; n <= 600; ++n) {
    for (int round = 0; round < 4; ++round) {
      std::vector<uint8_t> bytes(n);
      for (auto& b : bytes) b = static_cast<uint8_t>(rng());
      const auto start = static_cast<uint16_t>(round == 0 ? 0 : rng());
      ASSERT_EQ(Crc16Arc(bytes, start), BitwiseCrc(bytes, start)) << "length " << n << " start " << start;
    }
  }
  const std::vector<uint8_t> ones(508, 0xFF);
  EXPECT_EQ(Crc16Arc(ones, 0xFFFF), BitwiseCrc(ones, 0xFFFF));
}
