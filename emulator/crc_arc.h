// CRC-16/ARC (reflected polynomial 0xA001, initial value 0) as the adapter
// puts it behind every data packet, low byte first.
#pragma once

#include <cstdint>
#include <span>

namespace vx::emu {

uint16_t CrcArc(std::span<const uint8_t> bytes, uint16_t crc = 0);

}  // namespace vx::emu
