// The capture adapter's bring-up at start-up: the device is found under its
// four names, its FPGA image loaded from the program directory, and the
// driver's, the FPGA's and the hardware's versions, the operating system and
// the adapter's identity checked. Whatever fails leaves no device open and
// the system in simulation only; expired versions only warn.
//
// Every box goes to the host (queued, shown one after another, owned by the
// given window); nothing here waits for the user.
//
// Thread: the thread that starts the program (the GUI thread of the windows,
// the main thread of the program without windows), before any run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/host.h"
#include "driver/adapter_identity.h"

namespace vx {

// The FPGA image of the adapter variant, in the program directory.
inline constexpr std::string_view kUsbImageName = "arc249.rbf";
inline constexpr std::string_view kPciImageName = "arc035.rbf";

// Version requirements: lower values warn, and the adapter is still used.
struct VersionRequirements {
  uint16_t driver;
  uint16_t fpga;
  uint16_t hardware;
  std::string_view hardwareType;  // first three characters of the serial text
};
const VersionRequirements& RequirementsFor(bool usbAdapter);

// Opens the first free device of the four names: a name that does not open
// or whose busy query fails is skipped, a busy one is closed and remembered.
// With report, no free device gives "No free VELMORAN device found to connect
// to." (a busy one was seen) or "VEL MORANTIX device not found or started!".
bool OpenDriverDevice(bool report, OwnerToken owner);

// Starts the adapter's driver service when it is not running. This system
// has no driver services: there is nothing to start ("not installed").
bool StartDriverService();

// Loads the FPGA image (behind the 8-bit access flag) and reads the driver
// and FPGA versions and the access modes into id. On failure the device is
// closed: a missing image gives "FPGA Codefile not found", one that cannot
// be read whole "Invalid size of FPGA Codefile"; failed driver requests have
// reported themselves.
bool InitAnalyzerHardware(OwnerToken owner, AdapterIdentity& id);

// The refusal of an operating-system code: a text to show, an empty text (a
// silent refusal), or nothing when the system is supported.
std::optional<std::string> OsRefusal(uint32_t osCode);

// The checks after the image is loaded: version warnings, the operating
// system, the adapter's serial and hardware version (USB versions answer or
// PCI/PCMCIA version tuple) and the hardware type. True when the adapter may
// be used; otherwise the device has been closed.
bool CheckAdapter(OwnerToken owner, AdapterIdentity& id);

// The whole bring-up. True when the adapter is open and may be used; its
// identity is then in g_AdapterIdentity (else g_AdapterIdentity keeps only
// the system code). A failure to open or load shows "Simulation mode only!".
bool BringUpAnalyzerAdapter(OwnerToken owner, uint32_t osCode = kLinuxOsCode);

// The bring-up as a program starts it: BringUpAnalyzerAdapter, then, for a
// usable adapter, the extender box state read into g_AlarmOutputState.
bool StartUpAnalyzerAdapter(OwnerToken owner);

// The adapter at program end (or after failed checks): de-initialised when
// open, then closed.
void CloseAnalyzerAdapter(OwnerToken owner);

}  // namespace vx
