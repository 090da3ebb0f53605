/*
 * Converts a data block between its raw bytes and its fields, with both directions keeping the
 * same layout.
 */
#include "element_stream.h"

#include <algorithm>
#include <cstring>

std::atomic<uint64_t> g_TimeBase{0};

S_DRV_DATA_BLOCK ReadDataBlock(std::span<const uint8_t> bytes) {
  S_DRV_DATA_BLOCK b;
  // Zeroed first, so bytes missing from a short input read as zero.
  uint8_t raw[kDataBlockSize] = {};
  std::memcpy(raw, bytes.data(), std::min(bytes.size(), kDataBlockSize));
  b.FillLevel = raw[0];
  b.Reserved = raw[1];
  // Low byte first: 0x34, 0x12 gives 0x1234; the value is not range-checked here.
  b.Length = static_cast<uint16_t>(raw[2] | (raw[3] << 8));
  std::memcpy(b.Payload.data(), raw + 4, kBlockPayloadBytes);
  return b;
}

void WriteDataBlock(const S_DRV_DATA_BLOCK& block, std::span<uint8_t, kDataBlockSize> out) {
  out[0] = block.FillLevel;
  out[1] = block.Reserved;
  out[2] = static_cast<uint8_t>(block.Length & 0xFF);
  out[3] = static_cast<uint8_t>(block.Length >> 8);
  std::memcpy(out.data() + 4, block.Payload.data(), kBlockPayloadBytes);
}
