#include "emulator/emulator_select.h"

#include <cstdlib>

#include "emulator/device_lock.h"
#include "emulator/emulated_adapter.h"
#include "emulator/network_model.h"
#include "emulator/record_player.h"
#include "platform/byte_order.h"

namespace vx::emu {

namespace {

std::string RefusedText(const std::string& why) {
  return "The adapter emulator is refused: its runtime folder is not private (" + why + ").";
}

// Ignores case, so "run.QAR" matches. The length check comes first because size() - 4 would wrap
// on a shorter string and substr would throw.
bool EndsWithQar(std::string_view s) {
  if (s.size() < 4) return false;
  std::string tail(s.substr(s.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".qar";
}

// The device a second instance sees: it answers only that it is busy.
class BusyDevice : public Device {
 public:
  DeviceResult Request(uint32_t function, std::span<const uint8_t> in, std::span<uint8_t> out) override {
    if (function == vx::kFnGetBusyState && in.empty() && out.size() >= 2) {
      write_u16le(out.data(), 1);
      return {true, 0, DevicePhase::Immediate, 2};
    }
    return {false, vx::kDrvStatusBufSize, DevicePhase::Immediate, 0};
  }
};

// The emulated adapter together with the lock that makes it ours.
class LockedDevice : public Device {
 public:
  LockedDevice(std::unique_ptr<DeviceLock> lock, std::unique_ptr<EmulatedAdapter> adapter)
      : lock_(std::move(lock)), adapter_(std::move(adapter)) {}
  DeviceResult Request(uint32_t function, std::span<const uint8_t> in, std::span<uint8_t> out) override {
    return adapter_->Request(function, in, out);
  }

 private:
  // Members are destroyed in reverse order, so the adapter is gone before the lock is released.
  // Keep lock_ declared first.
  std::unique_ptr<DeviceLock> lock_;
  std::unique_ptr<EmulatedAdapter> adapter_;
};

}  // namespace

std::optional<EmulatorChoice> ParseEmulatorChoice(std::string_view value) {
  EmulatorChoice c;
  std::string_view kind = value;
  // Only the first colon splits, so "usb:C:\a.qar" gives kind "usb" and file "C:\a.qar".
  if (auto colon = value.find(':'); colon != std::string_view::npos) {
    kind = value.substr(0, colon);
    c.file = std::string(value.substr(colon + 1));
  }
  if (kind == "usb") c.variant = AdapterVariant::Usb;
  else if (kind == "pci") c.variant = AdapterVariant::Pci;
  else return std::nullopt;
  return c;
}

std::optional<EmulatorChoice> ChosenEmulator() {
  const char* v = std::getenv(kEmulatorEnv);
  if (!v) return std::nullopt;
  return ParseEmulatorChoice(v);
}

DeviceProvider MakeEmulatorProvider(const EmulatorChoice& choice, std::string* error) {
  const AdapterVariant variant = choice.variant;
  std::function<std::unique_ptr<EmulatedAdapter>()> make;
  if (choice.file.empty() || !EndsWithQar(choice.file)) {
    Scenario scenario = DefaultScenario();
    if (!choice.file.empty()) {
      ScenarioParse p = LoadScenarioFile(choice.file);
      if (!p.scenario) {
        if (error) *error = p.error;
        return nullptr;
      }
      scenario = *p.scenario;
    }
    // Captured by value because the provider outlives this call; each open starts a new adapter
    // from the same scenario.
    make = [variant, scenario] { return std::make_unique<EmulatedAdapter>(variant, scenario); };
  } else {
    // Opened here, read as it is played.
    auto file = OpenRecordFile(choice.file, error);
    if (!file) return nullptr;
    make = [variant, file] {
      return std::make_unique<EmulatedAdapter>(
          variant, [file](const CaptureSettings&) { return std::make_unique<RecordPlayer>(file); },
          file->bitRate);
    };
  }
  const std::string first = variant == AdapterVariant::Usb ? "velmoran-usb" : "velmoran";
  const std::string second = first + "1";
  return [make, first, second](std::string_view name) -> DeviceOpenResult {
    if (name != first && name != second) return {nullptr, DeviceOpenError::NotFound, {}};
    bool busy = false;
    std::string why;
    // Locks on the first name even when the second was asked for, so the two names exclude each
    // other.
    auto lock = DeviceLock::Acquire(first, &busy, &why);
    if (!lock) {
      // Busy counts as a successful open: the caller learns of it by asking the device, not from
      // the open error.
      if (busy) return {std::make_unique<BusyDevice>(), DeviceOpenError::None, {}};
      return {nullptr, DeviceOpenError::Failed, RefusedText(why)};
    }
    return {std::make_unique<LockedDevice>(std::move(lock), make()), DeviceOpenError::None, {}};
  };
}

bool InstallEmulatorIfChosen(std::string* error) {
  const auto choice = ChosenEmulator();
  if (!choice) return false;
  DeviceProvider provider = MakeEmulatorProvider(*choice, error);
  if (!provider) return false;
  SetDeviceProvider(std::move(provider));
  return true;
}

bool WriteEmulatorImagesIfChosen(const std::string& folder, std::string* error) {
  // An unset or unparsable variable returns false and leaves *error untouched.
  if (!ChosenEmulator()) return false;
  return WriteEmulatorImagesTo(folder, error);
}

}  // namespace vx::emu
