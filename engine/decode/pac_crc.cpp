#include "decode/pac_crc.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vx {

namespace {

constexpr uint16_t kLongestShortPacket = 253;

// The header as on the wire into head (room for 6 bytes); returns its size.
std::size_t WritePacHeader(uint8_t* head, uint8_t sid, uint8_t did, uint16_t length, uint32_t pageSize) {
  head[0] = 0x01;
  head[1] = sid;
  head[2] = did;
  head[3] = did;
  if (length <= kLongestShortPacket) {
    head[4] = static_cast<uint8_t>(pageSize - length);
    return 5;
  }
  head[4] = 0x00;
  head[5] = static_cast<uint8_t>(512u - length);
  return 6;
}

}  // namespace

uint16_t CalcPacCrc(uint8_t sid, uint8_t did, uint16_t length,
                    std::span<const uint8_t> data, uint32_t pageSize) {
  // The header and the data in one run: one checksum pass over both.
  std::array<uint8_t, 6 + 512> bytes;
  const std::size_t headSize = WritePacHeader(bytes.data(), sid, did, length, pageSize);
  const std::size_t n = std::min<std::size_t>({length, data.size(), bytes.size() - headSize});
  if (n > 0) std::memcpy(bytes.data() + headSize, data.data(), n);
  const uint16_t crc = Crc16Arc(std::span(bytes).first(headSize + n));
  if (n < std::min<std::size_t>(length, data.size()))
    return Crc16Arc(data.subspan(n, std::min<std::size_t>(length, data.size()) - n), crc);
  return crc;
}

}  // namespace vx
