#include "decode/pac_crc.h"

#include <algorithm>
#include <array>

namespace vx {

namespace {

constexpr uint16_t kLongestShortPacket = 253;

}  // namespace

uint16_t CalcPacCrc(uint8_t sid, uint8_t did, uint16_t length,
                    std::span<const uint8_t> data, uint32_t pageSize) {
  std::array<uint8_t, 6> head = {0x01, sid, did, did, 0, 0};
  std::size_t headSize = 5;
  if (length <= kLongestShortPacket) {
    head[4] = static_cast<uint8_t>(pageSize - length);
  } else {
    head[4] = 0x00;
    head[5] = static_cast<uint8_t>(512u - length);
    headSize = 6;
  }
  const uint16_t crc = Crc16Arc(std::span(head).first(headSize));
  return Crc16Arc(data.first(std::min<std::size_t>(length, data.size())), crc);
}

}  // namespace vx
