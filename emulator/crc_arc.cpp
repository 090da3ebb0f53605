/*
 * Works bit by bit without a table; passing an earlier result as crc continues it over further
 * bytes.
 */
#include "emulator/crc_arc.h"

namespace vx::emu {

uint16_t CrcArc(std::span<const uint8_t> bytes, uint16_t crc) {
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

}  // namespace vx::emu
