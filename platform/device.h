// The device seam: every driver operation of the capture adapter goes through
// Device::Request. Backends: the character device (/dev/NAME), the adapter
// emulator and the scripted test double.
//
// Which thread: requests may run concurrently on one open device (the fetch
// thread reads blocks while the bit-rate check asks for the bit rate).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vx {

// Where a request failed: it was refused at once, or it failed while the
// driver completed it.
enum class DevicePhase : uint32_t { Immediate = 0, Completion = 1 };

struct DeviceResult {
  bool ok = false;
  uint32_t status = 0;  // 0, or a driver status 0xE005xxxx
  DevicePhase phase = DevicePhase::Immediate;
  uint32_t bytesReturned = 0;
  int systemError = 0;  // the system's error code when the request never reached a driver (errno of the ioctl)
};

class Device {
 public:
  virtual ~Device() = default;
  // One driver operation: the function number (23..44), the input bytes and
  // an output buffer of the size the operation returns.
  virtual DeviceResult Request(uint32_t function, std::span<const uint8_t> in,
                               std::span<uint8_t> out) = 0;
};

enum class DeviceOpenError { None, NotFound, Busy, Failed };

struct DeviceOpenResult {
  std::unique_ptr<Device> device;
  DeviceOpenError error = DeviceOpenError::NotFound;
  std::string reason;  // why a Failed open failed, when the backend can tell the user
  std::string path{};  // what was opened, as the user knows it (the device file), for messages
};

// Opens a device by its name ("velmoran-usb", ...). The provider decides the
// backend: the emulator when chosen, else the character device /dev/NAME.
using DeviceProvider = std::function<DeviceOpenResult(std::string_view name)>;

void SetDeviceProvider(DeviceProvider provider);
// A provider is in the character devices' place (the emulator).
bool HasDeviceProvider();
DeviceOpenResult OpenDevice(std::string_view name);

}  // namespace vx
