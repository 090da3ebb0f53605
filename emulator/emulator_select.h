// Choosing the emulator: VELMORANTIX_EMULATOR = "usb" or "pci", optionally
// followed by ":" and a scenario file (or a record file ending in ".qar",
// whose body is then played as the stream). Which thread: start-up (the
// main thread, before any device is opened).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "emulator/adapter_identity.h"
#include "platform/device.h"

namespace vx::emu {

inline constexpr const char* kEmulatorEnv = "VELMORANTIX_EMULATOR";

struct EmulatorChoice {
  AdapterVariant variant = AdapterVariant::Usb;
  std::string file;  // scenario or record file; empty: the built-in network
};

// Parses the variable's value; nullopt when it does not choose the emulator.
std::optional<EmulatorChoice> ParseEmulatorChoice(std::string_view value);
// The choice from the environment.
std::optional<EmulatorChoice> ChosenEmulator();

// The device provider of a choice: it answers the variant's two names
// ("velmoran-usb", "velmoran-usb1" or "velmoran", "velmoran1") with one
// emulated adapter, guarded by the lock file of the variant's first name;
// a second instance gets a device whose DrvGetBusyState answers busy. Other
// names are not found. When the runtime folder of the lock is not private
// the open fails, and its reason says that the emulator was refused and why.
// Null with *error when the scenario or record file cannot be used.
DeviceProvider MakeEmulatorProvider(const EmulatorChoice& choice, std::string* error = nullptr);

// Registers the emulator's provider with SetDeviceProvider when the
// environment chooses it. True when installed; false when not chosen or
// when the file named in the choice is refused (*error says why).
bool InstallEmulatorIfChosen(std::string* error = nullptr);

// Writes "arc249.rbf" and "arc035.rbf" (the emulator's own images) into
// folder, only when the environment chooses the emulator. True when written.
bool WriteEmulatorImagesIfChosen(const std::string& folder, std::string* error = nullptr);

}  // namespace vx::emu
