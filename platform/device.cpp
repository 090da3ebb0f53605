#include "platform/device.h"

#include <mutex>

namespace vx {

namespace {
std::mutex g_providerMutex;
DeviceProvider g_provider;
}  // namespace

void SetDeviceProvider(DeviceProvider provider) {
  std::lock_guard lock(g_providerMutex);
  g_provider = std::move(provider);
}

DeviceOpenResult OpenDevice(std::string_view name) {
  DeviceProvider provider;
  {
    std::lock_guard lock(g_providerMutex);
    provider = g_provider;
  }
  if (!provider) return {};
  return provider(name);
}

}  // namespace vx
