/*
 * Converts data blocks to and from their driver bytes one field at a time, so Length is
 * little-endian on every machine, and holds the time base shared between threads.
 */
#include "core/element_stream.h"

#include <algorithm>
#include <cstring>

std::atomic<uint64_t> g_TimeBase{0};

S_DRV_DATA_BLOCK ReadDataBlock(std::span<const uint8_t> bytes) {
  S_DRV_DATA_BLOCK b;  // bytes beyond the buffer read as 0
  if (bytes.size() > 0) b.FillLevel = bytes[0];
  if (bytes.size() > 1) b.Reserved = bytes[1];
  if (bytes.size() > 2) b.Length = bytes[2];
  // Bytes 0x00, 0x04 give 0x0400 = 1,024; if the buffer ends after three bytes, the high byte
  // stays 0.
  if (bytes.size() > 3) b.Length = static_cast<uint16_t>(b.Length | (bytes[3] << 8));
  if (bytes.size() > 4)
    std::memcpy(b.Payload.data(), bytes.data() + 4, std::min(bytes.size() - 4, kBlockPayloadBytes));
  return b;
}

void WriteDataBlock(const S_DRV_DATA_BLOCK& block, std::span<uint8_t, kDataBlockSize> out) {
  out[0] = block.FillLevel;
  out[1] = block.Reserved;
  out[2] = static_cast<uint8_t>(block.Length & 0xFF);
  out[3] = static_cast<uint8_t>(block.Length >> 8);
  std::memcpy(out.data() + 4, block.Payload.data(), kBlockPayloadBytes);
}
