// The checksum of an ARCNET data packet (CRC-16/ARC: reflected polynomial
// 0xA001, initial value 0, no final exclusive-or). Which thread: any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/crc16_arc.h"

namespace vx {

// The longest packet with one count byte (a short packet).
inline constexpr uint16_t kLongestShortPacket = 253;

// The packet's header as on the wire into head (room for 6 bytes): SOH
// (0x01), sid, did, did, the count byte(s); returns its size (5 or 6).
inline std::size_t WritePacHeader(uint8_t* head, uint8_t sid, uint8_t did, uint16_t length, uint32_t pageSize) {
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

// The CRC over the packet as it was on the wire: SOH (0x01), sid, did, did,
// the count byte(s) and the data. A short packet (length up to 253) has one
// count byte, pageSize - length; a long one 0x00 and then 512 - length (each
// cut to 8 bits). data holds the packet's data bytes; only its first length
// bytes count, and when fewer were captured only those are included.
uint16_t CalcPacCrc(uint8_t sid, uint8_t did, uint16_t length,
                    std::span<const uint8_t> data, uint32_t pageSize);

// CalcPacCrc for data kept kPacCrcHeadRoom bytes into buffer: the header is
// written into the room before the data (those bytes are overwritten) and
// taken with the data in one pass, without a copy. buffer: the room, then
// the data.
// Inline: one call per packet from the decoder.
inline constexpr std::size_t kPacCrcHeadRoom = 6;
inline uint16_t CalcPacCrcInPlace(uint8_t sid, uint8_t did, uint16_t length, std::span<uint8_t> buffer,
                                  uint32_t pageSize) {
  if (buffer.size() < kPacCrcHeadRoom) return CalcPacCrc(sid, did, length, {}, pageSize);
  // The header ends where the data starts: a short one takes the room's
  // last five bytes, a long one all six.
  const std::size_t start = length <= kLongestShortPacket ? 1 : 0;
  WritePacHeader(buffer.data() + start, sid, did, length, pageSize);
  const std::size_t captured = buffer.size() - kPacCrcHeadRoom;
  const std::size_t n = length < captured ? length : captured;
  return Crc16Arc(buffer.subspan(start, kPacCrcHeadRoom - start + n));
}

}  // namespace vx
