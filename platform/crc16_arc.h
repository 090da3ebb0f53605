// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final
// exclusive-or): the checksum behind every ARCNET data packet, low byte
// first. Which thread: any.
#pragma once

#include <cstdint>
#include <span>

namespace vx {

// CRC-16/ARC of a byte run, continuing from crc.
uint16_t Crc16Arc(std::span<const uint8_t> bytes, uint16_t crc = 0);

}  // namespace vx
