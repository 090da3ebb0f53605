#include "platform/device.h"

#include <mutex>

#include "platform/chardev_device.h"

namespace vx {

namespace {
std::mutex g_providerMutex;
DeviceProvider g_provider;
}  // namespace

void SetDeviceProvider(DeviceProvider provider) {
  std::lock_guard lock(g_providerMutex);
  g_provider = std::move(provider);
}

bool HasDeviceProvider() {
  std::lock_guard lock(g_providerMutex);
  return static_cast<bool>(g_provider);
}

DeviceOpenResult OpenDevice(std::string_view name) {
  DeviceProvider provider;
  {
    std::lock_guard lock(g_providerMutex);
    provider = g_provider;
  }
  // Without a registered provider (the emulator) the adapter is the
  // character device /dev/NAME.
  if (!provider) return OpenCharDevice(name);
  return provider(name);
}

}  // namespace vx
