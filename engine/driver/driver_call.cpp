/*
 * Runs one request on the open device and turns its outcome into a single success flag, reporting
 * failures on the way.
 */
#include "driver/driver_call.h"

#include "driver/driver_interface.h"

namespace vx {

DriverCallResult DriverCall(DrvOp op, uint32_t function, std::span<const uint8_t> in,
                            std::span<uint8_t> out, OwnerToken owner) {
  DriverCallResult call;
  // Shared ownership keeps the device alive during the request, even if the handle is released
  // meanwhile.
  call.on = g_hDriver.Get();
  if (!call.on) return call;
  call.hadDevice = true;
  call.device = call.on->Request(function, in, out);
  if (call.device.ok) {
    call.ok = true;
    return call;
  }
  call.ok = ReportDriverError(op, call.device.status, call.device.phase, owner);
  return call;
}

}  // namespace vx
