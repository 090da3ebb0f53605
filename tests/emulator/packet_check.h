// Packets of an element-word stream checked by the engine's packet CRC.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "emulator/element_words.h"
#include "decode/pac_crc.h"

namespace vx::emu::test {

// Packets rebuilt from PAC start, header and data words.
struct Packets {
  // good: checksum matches; bad: it does not (only whole packets count).
  std::size_t good = 0, bad = 0;

  explicit Packets(const std::vector<Word>& words) {
    uint8_t sid = 0, did = 0;
    std::size_t length = 0;
    std::vector<uint8_t> bytes;  // data then checksum
    bool open = false;
    for (const Word& w : words) {
      if (w.code == code::kPacStart) {
        sid = w.data;
        open = false;
      } else if (w.code == code::kPacHeader) {
        did = w.data;
        const uint8_t c1 = w.word & 0xFF, c2 = w.word >> 8;
        bytes.clear();
        if (c1 != 0) {
          length = 256u - c1;
          bytes.push_back(c2);  // a short packet's first byte rides in the header word
        } else {
          length = 512u - c2;
        }
        open = true;
      } else if (w.code == code::kPacData && open) {
        for (uint8_t b : {w.data, uint8_t(w.word & 0xFF), uint8_t(w.word >> 8)})
          if (bytes.size() < length + 2) bytes.push_back(b);
      } else {
        continue;
      }
      if (open && bytes.size() == length + 2) {
        const uint16_t got = static_cast<uint16_t>(bytes[length] | (bytes[length + 1] << 8));
        const uint16_t want = CalcPacCrc(sid, did, static_cast<uint16_t>(length),
                                         std::span<const uint8_t>(bytes.data(), length), 256);
        ++(got == want ? good : bad);
        open = false;
      }
    }
  }
};

}  // namespace vx::emu::test
