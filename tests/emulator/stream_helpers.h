// Helpers of the emulator tests: run an emulated adapter and collect and
// check its element words.
#pragma once

#include <cstdint>
#include <vector>

#include "emulator/emulated_adapter.h"
#include "platform/byte_order.h"

namespace vx::emu::test {

// Sends one request and hands back the device's result. The copy in out has outSize bytes, however
// many of them the device filled.
inline DeviceResult Call(Device& d, uint32_t function, std::vector<uint8_t> in = {}, std::size_t outSize = 0,
                         std::vector<uint8_t>* out = nullptr) {
  std::vector<uint8_t> buf(outSize);
  DeviceResult r = d.Request(function, in, buf);
  if (out) *out = buf;
  return r;
}

inline std::vector<uint8_t> U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

// Initialises the adapter with its own image, sets speed and mask, resets.
inline void StartRun(EmulatedAdapter& a, AdapterVariant v, uint16_t speed, uint16_t mask) {
  std::vector<uint8_t> init{0};
  // The init request is a single 0 byte followed by the variant's whole image.
  const auto image = EmulatorImage(v);
  init.insert(init.end(), image.begin(), image.end());
  Call(a, vx::kFnInit, init);
  Call(a, vx::kFnSetSpeed, U16(speed));
  Call(a, vx::kFnSetEventMask, U16(mask));
  Call(a, vx::kFnReset);
}

struct Block {
  uint8_t fill = 0;
  uint16_t length = 0;
  std::vector<Word> words;
};

// Fetches one data block and unpacks it: fill level in byte 0, length in bytes 2 and 3, element
// words from byte 4 on.
inline Block ReadBlock(Device& d) {
  std::vector<uint8_t> out;
  Call(d, vx::kFnGetData, {}, kBlockBytes, &out);
  Block b;
  b.fill = out[0];
  b.length = read_u16le(&out[2]);
  // The reported length is kept as it came, but words stop at the block's capacity. A length of 6
  // gives one word, as a partial word is dropped.
  for (std::size_t i = 0; i < b.length / 4 && i < kBlockWords; ++i) {
    const uint8_t* p = &out[4 + i * 4];
    b.words.push_back(Word{p[0], p[1], read_u16le(p + 2)});
  }
  return b;
}

// Joins the words of several reads in order; an empty block adds nothing.
inline std::vector<Word> ReadWords(Device& d, std::size_t blocks) {
  std::vector<Word> all;
  for (std::size_t i = 0; i < blocks; ++i) {
    Block b = ReadBlock(d);
    all.insert(all.end(), b.words.begin(), b.words.end());
  }
  return all;
}

inline std::size_t CountCode(const std::vector<Word>& w, uint8_t c) {
  std::size_t n = 0;
  for (const Word& x : w) n += x.code == c;
  return n;
}

// Options for tests that want the stream without waiting on a clock.
inline AdapterOptions Unpaced() {
  AdapterOptions o;
  o.paced = false;
  return o;
}

}  // namespace vx::emu::test
