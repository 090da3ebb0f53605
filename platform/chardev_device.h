// The character-device backend of the device seam: the adapter's driver as
// /dev/NAME, one ioctl per operation carrying the request record of
// device_request.h.
//
// Which thread: any. Requests may run concurrently on one open device; the
// descriptor is closed when the object is destroyed, which the owner does
// only after every request on it has returned.
#pragma once

#include <string_view>
#include <utility>

#include "platform/device.h"
#include "platform/unique_fd.h"

namespace vx {

class CharDevice final : public Device {
 public:
  explicit CharDevice(UniqueFd fd) : fd_(std::move(fd)) {}

  // A request the device does not take (its ioctl fails) comes back as an
  // immediate failure with the system's error code.
  DeviceResult Request(uint32_t function, std::span<const uint8_t> in,
                       std::span<uint8_t> out) override;

 private:
  UniqueFd fd_;
};

// Opens folder/NAME read-write, close-on-exec, for this process alone: a
// device that is open elsewhere (the driver answers EBUSY, or another process
// holds its lock) is Busy; a missing one NotFound. NAME must be a bare name.
DeviceOpenResult OpenCharDevice(std::string_view name, std::string_view folder = "/dev");

}  // namespace vx
