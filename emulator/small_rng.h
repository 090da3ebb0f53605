// The emulator's random numbers: SplitMix64, a small, fast generator whose
// whole state is one 64-bit word, so a seed repeats a stream exactly. Good
// enough for traffic and error draws; not for anything secret.
#pragma once

#include <cstdint>

namespace vx::emu {

class SmallRng {
 public:
  explicit SmallRng(uint64_t seed) : state_(seed) {}
  uint64_t operator()() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n) for n > 0, by the high half of a 64 x 64 bit product
  // (no division).
  uint64_t Below(uint64_t n) { return static_cast<uint64_t>((static_cast<unsigned __int128>((*this)()) * n) >> 64); }

 private:
  uint64_t state_;
};

}  // namespace vx::emu
