/*
 * Builds the word arrays that decoder tests feed in: Cat joins them, and ShortPac encodes a packet
 * with its checksum as start, header and data words.
 */
#include "engine/decode/decoder_fixture.h"

#include "decode/pac_crc.h"

namespace vx::test {

std::vector<S_RAW_ELEMENT> Cat(std::initializer_list<std::vector<S_RAW_ELEMENT>> parts) {
  std::vector<S_RAW_ELEMENT> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

std::vector<S_RAW_ELEMENT> ShortPac(uint8_t sid, uint8_t did, const std::vector<uint8_t>& data, bool goodCrc,
                                    uint32_t pageSize) {
  const uint16_t len = static_cast<uint16_t>(data.size());
  uint16_t crc = CalcPacCrc(sid, did, len, data, pageSize);
  // Flipping fixed bits always gives a different checksum.
  if (!goodCrc) crc ^= 0x5A5A;
  std::vector<uint8_t> bytes(data.begin(), data.end());
  bytes.push_back(static_cast<uint8_t>(crc));
  bytes.push_back(static_cast<uint8_t>(crc >> 8));
  std::vector<S_RAW_ELEMENT> words{W(ELEM_PAC_START, sid, 0x100)};
  // The count byte is the page size less the length: 4 bytes on 256 give 252.
  const uint8_t c1 = static_cast<uint8_t>(pageSize - len);
  words.push_back(W(ELEM_PAC_HEADER, did, static_cast<uint16_t>(c1 | (bytes[0] << 8))));
  // The header took byte 0. Four data and two checksum bytes leave five, so two words, the last
  // zero-padded.
  for (std::size_t i = 1; i < bytes.size(); i += 3) {
    const uint8_t b0 = bytes[i];
    const uint8_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    const uint8_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
    words.push_back(W(ELEM_PAC_DATA, b0, static_cast<uint16_t>(b1 | (b2 << 8))));
  }
  return words;
}

}  // namespace vx::test
