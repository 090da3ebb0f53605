/*
 * Keeps the open device and its name, each behind its own lock, and finds a device to open. Get
 * hands out shared ownership, so releasing the handle never destroys a device that a request still
 * uses. OpenFirstDriverDevice only returns what it found; DrvOpen publishes it for the driver
 * operations, and DrvClose withdraws it. The stored name decides whether the adapter is treated as
 * USB.
 */
#include <algorithm>
#include <utility>

#include "driver/driver_interface.h"

vx::DriverHandle g_hDriver;
vx::DriverDeviceName g_DriverDeviceName;

namespace vx {

bool DriverHandle::Valid() const {
  std::lock_guard lock(m_);
  return device_ != nullptr;
}

std::shared_ptr<Device> DriverHandle::Get() const {
  std::lock_guard lock(m_);
  return device_;
}

void DriverHandle::Set(std::shared_ptr<Device> device) {
  // Declared outside the locked block, so a replaced device is destroyed after the mutex is free.
  std::shared_ptr<Device> old;
  {
    std::lock_guard lock(m_);
    old = std::exchange(device_, std::move(device));
  }
}

std::shared_ptr<Device> DriverHandle::Release() {
  std::lock_guard lock(m_);
  return std::exchange(device_, nullptr);
}

// Releases only the device the caller means; one opened in the meantime stays. Because old is
// declared before the lock, it is destroyed after unlocking.
bool DriverHandle::ReleaseIf(const Device* device) {
  std::shared_ptr<Device> old;
  std::lock_guard lock(m_);
  if (!device_ || device_.get() != device) return false;
  old = std::exchange(device_, nullptr);
  return true;
}

std::string DriverDeviceName::Get() const {
  std::lock_guard lock(m_);
  const auto* end = std::find(chars_.begin(), chars_.end(), '\0');
  return std::string(chars_.begin(), end);
}

void DriverDeviceName::Set(std::string_view name) {
  std::lock_guard lock(m_);
  // Clearing first removes the tail of a longer earlier name and guarantees the terminating zero
  // that Get looks for.
  chars_.fill('\0');
  std::copy_n(name.begin(), std::min(name.size(), kCapacity - 1), chars_.begin());
}

// The first name that opens wins. Otherwise a busy device under any name is remembered, along with
// the first non-empty refusal reason.
DriverOpenAttempt OpenFirstDriverDevice() {
  DriverOpenAttempt attempt;
  for (std::string_view name : kDriverDeviceNames) {
    DeviceOpenResult opened = OpenDevice(name);
    if (opened.device) {
      attempt.device = std::move(opened.device);
      attempt.name = std::string(name);
      return attempt;
    }
    if (opened.error == DeviceOpenError::Busy) attempt.busy = true;
    if (opened.error == DeviceOpenError::Failed && attempt.refused.empty()) attempt.refused = opened.reason;
  }
  return attempt;
}

std::string NoDriverDeviceText(const DriverOpenAttempt& attempt) {
  if (attempt.busy) return "No free VELMORAN device found to connect to.";
  if (!attempt.refused.empty()) return attempt.refused;
  return "No VELMORAN device found (set VELMORANTIX_EMULATOR=usb to use the emulator).";
}

void DrvOpen(std::unique_ptr<Device> device, std::string_view name) {
  // The name is set before the handle, so a caller that finds the new device also finds its name.
  // A null device clears both.
  g_DriverDeviceName.Set(device ? name : std::string_view{});
  g_hDriver.Set(std::shared_ptr<Device>(std::move(device)));
}

void DrvClose() {
  std::shared_ptr<Device> old = g_hDriver.Release();
  g_DriverDeviceName.Set({});
}

// An empty name counts as not USB, which is the answer while no device is open.
bool IsUsbAdapterName(std::string_view deviceName) {
  return deviceName.find("usb") != std::string_view::npos;
}

bool DrvIsUsbAdapter() { return IsUsbAdapterName(g_DriverDeviceName.Get()); }

}  // namespace vx
