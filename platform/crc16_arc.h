// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final
// exclusive-or): the checksum behind every ARCNET data packet, low byte
// first. Which thread: any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vx {

namespace crc16_arc {
// The table form (any length) and, where the processor has carry-less
// multiplication, the folding form (16 bytes or more); ClmulUsable is read
// once as the program starts (false before: the table form is taken).
uint16_t TableRun(const uint8_t* p, std::size_t n, uint16_t crc);
#if defined(__x86_64__)
extern const bool kClmulUsable;
uint16_t ClmulRun(const uint8_t* p, std::size_t n, uint16_t crc);
#endif
}  // namespace crc16_arc

// CRC-16/ARC of a byte run, continuing from crc. Inline: the form is chosen
// at the caller.
inline uint16_t Crc16Arc(std::span<const uint8_t> bytes, uint16_t crc = 0) {
#if defined(__x86_64__)
  if (bytes.size() >= 16 && crc16_arc::kClmulUsable) return crc16_arc::ClmulRun(bytes.data(), bytes.size(), crc);
#endif
  return crc16_arc::TableRun(bytes.data(), bytes.size(), crc);
}

}  // namespace vx
