#include "platform/crc16_arc.h"

#include <array>
#include <cstddef>

namespace vx {

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

// Slicing tables: kSlices[k][i] is the CRC of byte i followed by k zero bytes,
// so eight bytes are folded in with eight independent lookups.
constexpr std::array<std::array<uint16_t, 256>, 8> MakeSlices() {
  std::array<std::array<uint16_t, 256>, 8> slices{};
  slices[0] = MakeTable();
  for (std::size_t k = 1; k < 8; ++k)
    for (unsigned i = 0; i < 256; ++i)
      slices[k][i] = static_cast<uint16_t>((slices[k - 1][i] >> 8) ^ slices[0][slices[k - 1][i] & 0xFF]);
  return slices;
}

constexpr auto kSlices = MakeSlices();

}  // namespace

uint16_t Crc16Arc(std::span<const uint8_t> bytes, uint16_t crc) {
  const uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    const unsigned b0 = (p[0] ^ crc) & 0xFF;
    const unsigned b1 = (p[1] ^ (crc >> 8)) & 0xFF;
    crc = static_cast<uint16_t>(kSlices[7][b0] ^ kSlices[6][b1] ^ kSlices[5][p[2]] ^ kSlices[4][p[3]] ^
                                kSlices[3][p[4]] ^ kSlices[2][p[5]] ^ kSlices[1][p[6]] ^ kSlices[0][p[7]]);
  }
  for (; n > 0; --n, ++p) crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ *p) & 0xFF]);
  return crc;
}

}  // namespace vx
