// A scripted device installed as the open driver device, and a host that
// records the owner of every message box.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "driver/driver_interface.h"
#include "platform/scripted_device.h"
#include "core/recording_host.h"

namespace vx::test {

struct ShownBox {
  std::string text;
  std::string caption;
  BoxIcon icon;
  OwnerToken owner;
};

class OwnerRecordingHost : public RecordingHost {
 public:
  void ShowMessage(MessageBoxRequest request) override {
    {
      std::lock_guard lock(boxesMutex_);
      boxes_.push_back({request.text, request.caption, request.icon, request.owner});
    }
    RecordingHost::ShowMessage(std::move(request));
  }
  std::vector<ShownBox> Boxes() const {
    std::lock_guard lock(boxesMutex_);
    return boxes_;
  }

 private:
  mutable std::mutex boxesMutex_;
  std::vector<ShownBox> boxes_;
};

class DriverTest : public testing::Test {
 protected:
  void SetUp() override {
    SetHost(&host_);
    Open("velmoran-usb");
  }
  void TearDown() override {
    DrvClose();
    SetHost(nullptr);
  }
  // Opens a fresh scripted device under the name.
  void Open(std::string_view name) {
    auto device = std::make_unique<ScriptedDevice>();
    device_ = device.get();
    DrvOpen(std::move(device), name);
  }
  static ScriptedAnswer Fail(uint32_t status, DevicePhase phase) {
    return ScriptedAnswer{DeviceResult{false, status, phase, 0}, {}};
  }
  static ScriptedAnswer Answer(std::vector<uint8_t> out) {
    return ScriptedAnswer{DeviceResult{true, 0, DevicePhase::Immediate, 0}, std::move(out)};
  }

  OwnerRecordingHost host_;
  ScriptedDevice* device_ = nullptr;  // owned by g_hDriver while open
};

}  // namespace vx::test
