// The request record exchanged with the character-device driver: one ioctl
// per driver operation carries the function number, the buffers and, on
// return, the status, the phase and the bytes returned. docs/driver-interface.md
// states this contract for driver writers.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/device.h"

namespace vx {

// Layout (little-endian, 48 bytes):
//   0 u32 magic 0x56584452 ("RDXV")   4 u32 function
//   8 u64 in pointer                  16 u32 in size     20 u32 out size
//  24 u64 out pointer                 32 u32 status      36 u32 phase
//  40 u32 bytes returned              44 u32 completed (1 = driver filled the record)
inline constexpr uint32_t kDeviceRequestMagic = 0x56584452;
inline constexpr std::size_t kDeviceRequestSize = 48;
using DeviceRequestBytes = std::array<uint8_t, kDeviceRequestSize>;

// ioctl number of the one request: _IOWR('V', 1, 48-byte record).
uint32_t DeviceRequestIoctl();

// Builds the record for one operation (pointers as 64-bit values).
DeviceRequestBytes MarshalDeviceRequest(uint32_t function, std::span<const uint8_t> in,
                                        std::span<uint8_t> out);

// Reads the driver's answer. ioctlOk tells whether the ioctl call itself
// succeeded. The bytes returned are capped at the output size; a record the
// driver did not complete, or a mangled one (wrong magic, phase beyond 1, an
// output size other than the one sent), is an immediate failure.
DeviceResult UnmarshalDeviceResult(const DeviceRequestBytes& record, bool ioctlOk,
                                   std::size_t outSize);

}  // namespace vx
