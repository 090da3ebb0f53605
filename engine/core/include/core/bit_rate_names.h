// Names of the bit-rate indexes 0 to 9 of the adapter.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::array<std::string_view, 10> g_BitRateNames = {
    "10 MBit/s",  "5 MBit/s",     "2.5 MBit/s", "1.25 MBit/s", "625 kBit/s",
    "312.5 kBit/s", "156 kBit/s", "78 kBit/s",  "39.1 kBit/s", "19.5 kBit/s"};

namespace vx {

// The name of a bit-rate index; the empty text for an index outside 0 to 9
// (indexes come from files and the adapter).
constexpr std::string_view BitRateName(uint32_t index) {
  return index < g_BitRateNames.size() ? g_BitRateNames[index] : std::string_view();
}

}  // namespace vx
