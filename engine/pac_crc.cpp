/*
 * Computes a packet's CRC by rebuilding its header bytes and running a table-driven CRC-16 over
 * them, then over the data with the first result as start value.
 */
#include "pac_crc.h"

#include <algorithm>
#include <array>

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

constexpr uint16_t kLongestShortPacket = 253;

}  // namespace

uint16_t Crc16Arc(std::span<const uint8_t> bytes, uint16_t crc) {
  for (uint8_t b : bytes) crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ b) & 0xFF]);
  return crc;
}

uint16_t CalcPacCrc(uint8_t sid, uint8_t did, uint16_t length,
                    std::span<const uint8_t> data, uint32_t pageSize) {
  std::array<uint8_t, 6> head = {0x01, sid, did, did, 0, 0};
  std::size_t headSize = 5;
  if (length <= kLongestShortPacket) {
    head[4] = static_cast<uint8_t>(pageSize - length);
  } else {
    head[4] = 0x00;
    // A length of 300 gives 0x00 followed by 212, so the header grows to six bytes.
    head[5] = static_cast<uint8_t>(512u - length);
    headSize = 6;
  }
  const uint16_t crc = Crc16Arc(std::span(head).first(headSize));
  // When data is shorter than length, only the bytes present are summed.
  return Crc16Arc(data.first(std::min<std::size_t>(length, data.size())), crc);
}

}  // namespace vx
