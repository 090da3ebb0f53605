// Buffers of the driver operations that carry records: the register write
// and the USB adapter's version answer. Little-endian, field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/driver_codes.h"

// One register access (6 bytes): the input and output buffer of the register
// operation.
struct S_DRV_REGISTER {
  uint16_t Register = 0;
  uint16_t Value = 0;
  uint16_t Operation = vx::kDrvRegisterWrite;  // 1: write (every request the program makes)
};
static_assert(sizeof(S_DRV_REGISTER) == vx::kDrvRegisterSize);

// The USB adapter's versions (12 bytes).
struct S_DRV_VERSIONS {
  char SerialNumber[8] = {};     // decimal digits, not necessarily terminated; first three: hardware type
  uint16_t HardwareVersion = 0;  // high byte major, low byte minor
  uint16_t FirmwareVersion = 0;
};
static_assert(sizeof(S_DRV_VERSIONS) == vx::kDrvVersionsSize);
static_assert(offsetof(S_DRV_VERSIONS, HardwareVersion) == 8);
static_assert(offsetof(S_DRV_VERSIONS, FirmwareVersion) == 10);

namespace vx {

using DrvRegisterBytes = std::array<uint8_t, kDrvRegisterSize>;
using DrvVersionsBytes = std::array<uint8_t, kDrvVersionsSize>;

DrvRegisterBytes WriteDrvRegister(const S_DRV_REGISTER& r);
S_DRV_REGISTER ReadDrvRegister(std::span<const uint8_t> bytes);  // short input reads as zeros

DrvVersionsBytes WriteDrvVersions(const S_DRV_VERSIONS& v);
S_DRV_VERSIONS ReadDrvVersions(std::span<const uint8_t> bytes);  // short input reads as zeros

// The serial number as text (at most 8 characters, up to the first zero).
inline std::string_view SerialNumberText(const S_DRV_VERSIONS& v) {
  std::size_t n = 0;
  while (n < sizeof(v.SerialNumber) && v.SerialNumber[n] != 0) ++n;
  return {v.SerialNumber, n};
}

}  // namespace vx
