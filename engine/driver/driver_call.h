// Engine-private: not on the include path of the windows.
// The request pattern every driver operation shares: test the open device,
// issue the request, report a failure in the operation's box.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "driver/driver_errors.h"
#include "core/host.h"
#include "platform/device.h"

namespace vx {

struct DriverCallResult {
  bool hadDevice = false;  // false: no open device, nothing was asked (no box)
  bool ok = false;         // the operation counts as successful
  DeviceResult device;     // the device's answer (when there was a device)
  std::shared_ptr<Device> on;  // the device the request ran on
};

// One request on the open device. On failure the box is shown with the owner;
// a failure that counts as success (COM20022 warning) gives ok.
DriverCallResult DriverCall(DrvOp op, uint32_t function, std::span<const uint8_t> in,
                            std::span<uint8_t> out, OwnerToken owner);

}  // namespace vx
