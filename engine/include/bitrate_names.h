// Names of the bit-rate indexes 0..9 (g_BitRateNames).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vx {

inline constexpr std::array<std::string_view, 10> kBitRateNames = {
    "10 MBit/s",  "5 MBit/s",     "2.5 MBit/s", "1.25 MBit/s", "625 kBit/s",
    "312.5 kBit/s", "156 kBit/s", "78 kBit/s",  "39.1 kBit/s", "19.5 kBit/s"};

// The name of an index, or nothing for any other value.
constexpr std::string_view BitRateName(uint32_t index) {
  return index < kBitRateNames.size() ? kBitRateNames[index] : std::string_view{};
}

}  // namespace vx
