#include "decode/pac_crc.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vx {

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
