#include "decode/pac_crc.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vx {

namespace {

constexpr uint16_t kLongestShortPacket = 253;

}  // namespace

uint16_t CalcPacCrc(uint8_t sid, uint8_t did, uint16_t length,
                    std::span<const uint8_t> data, uint32_t pageSize) {
  // The header and the data in one run: one checksum pass over both.
  std::array<uint8_t, 6 + 512> bytes;
  bytes[0] = 0x01;
  bytes[1] = sid;
  bytes[2] = did;
  bytes[3] = did;
  std::size_t headSize = 5;
  if (length <= kLongestShortPacket) {
    bytes[4] = static_cast<uint8_t>(pageSize - length);
  } else {
    bytes[4] = 0x00;
    bytes[5] = static_cast<uint8_t>(512u - length);
    headSize = 6;
  }
  const std::size_t n = std::min<std::size_t>({length, data.size(), bytes.size() - headSize});
  if (n > 0) std::memcpy(bytes.data() + headSize, data.data(), n);
  const uint16_t crc = Crc16Arc(std::span(bytes).first(headSize + n));
  if (n < std::min<std::size_t>(length, data.size()))
    return Crc16Arc(data.subspan(n, std::min<std::size_t>(length, data.size()) - n), crc);
  return crc;
}

}  // namespace vx
