#include "driver/adapter_bringup.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/parameters.h"
#include "core/run_state.h"
#include "driver/driver_errors.h"
#include "driver/driver_interface.h"
#include "platform/byte_order.h"
#include "platform/driver_codes.h"
#include "platform/file_io.h"
#include "platform/folders.h"

namespace vx {

namespace {

constexpr std::string_view kBusyText = "No free VELMORAN device found to connect to.";
constexpr std::string_view kNotFoundText = "VEL MORANTIX device not found or started!";

void Tell(OwnerToken owner, std::string_view text, const char* caption, BoxIcon icon) {
  Host().ShowMessage({std::string(text), caption, icon, owner});
}

// The busy-state question that decides whether an opened device is a free
// adapter. A device that fails it is named with its code in hex; the text
// is told once, when no device was found.
struct BusyProbe {
  bool answered = false;
  bool busy = false;
  std::string failure;
};

BusyProbe AskBusyState(Device& device, const std::string& where) {
  BusyProbe probe;
  std::array<uint8_t, kDrvWordSize> out{};
  const DeviceResult r = device.Request(kFnGetBusyState, {}, out);
  if (r.ok) {
    probe.answered = true;
    probe.busy = read_u16le(out.data()) != 0;
    return probe;
  }
  if (r.systemError != 0) {
    // The request never reached a driver: not a device of ours.
    char code[64];
    std::snprintf(code, sizeof code, "Unknown Error DRV 0x%x (", static_cast<unsigned>(r.systemError));
    probe.failure = where + ": " + code + std::strerror(r.systemError) + "): not a VELMORAN driver";
  } else {
    probe.failure = where + ": " + ComposeDriverError(DrvOp::GetBusyState, r.status, r.phase).text;
  }
  return probe;
}

}  // namespace

const VersionRequirements& RequirementsFor(bool usbAdapter) {
  static constexpr VersionRequirements kUsb{0x0099, 0x0100, 0x0100, "249"};
  static constexpr VersionRequirements kPci{0x0207, 0x0400, 0x0100, "035"};
  return usbAdapter ? kUsb : kPci;
}

bool OpenDriverDevice(bool report, OwnerToken owner) {
  bool busySeen = false;
  std::string refused;
  std::string unanswered;  // the first device that failed the busy-state question
  // The names in order; the first that opens and answers that it is free is
  // the adapter.
  for (std::string_view name : kDriverDeviceNames) {
    DeviceOpenResult opened = OpenDevice(name);
    if (!opened.device) {
      // A device that refuses a second open is in use elsewhere.
      if (opened.error == DeviceOpenError::Busy) busySeen = true;
      if (opened.error == DeviceOpenError::Failed && refused.empty()) refused = opened.reason;
      continue;
    }
    const BusyProbe probe = AskBusyState(*opened.device, opened.path.empty() ? std::string(name) : opened.path);
    if (!probe.answered) {
      if (unanswered.empty()) unanswered = probe.failure;
      continue;  // closed as it goes
    }
    if (probe.busy) {
      busySeen = true;
      continue;
    }
    DrvOpen(std::move(opened.device), name);
    return true;
  }
  if (report) {
    std::string text(busySeen ? kBusyText : kNotFoundText);
    // A device the system refused to open says why (for example the
    // emulator's runtime folder that is not private); so does one that
    // opened but did not answer as the driver does.
    if (!busySeen && !refused.empty()) text += "\n" + refused;
    if (!unanswered.empty()) text += "\n" + unanswered;
    Tell(owner, text, "", BoxIcon::Error);
  }
  return false;
}

bool StartDriverService() { return false; }

bool InitAnalyzerHardware(OwnerToken owner, AdapterIdentity& id) {
  if (!g_hDriver.Valid()) return false;
  const std::string_view imageName = DrvIsUsbAdapter() ? kUsbImageName : kPciImageName;
  const FileBytes image = ReadFileBytes(MakeProgramPath(imageName), kDrvMaxImageSize);
  if (image.status == ReadStatus::Missing || image.status == ReadStatus::Error) {
    Tell(owner, "FPGA Codefile not found", "Error", BoxIcon::Error);
    DrvClose();
    return false;
  }
  // A file that cannot be read whole, or is longer than any image the
  // driver takes (it is not read beyond that).
  if (image.status != ReadStatus::Ok || image.bytes.size() > kDrvMaxImageSize) {
    Tell(owner, "Invalid size of FPGA Codefile", "Error", BoxIcon::Error);
    DrvClose();
    return false;
  }
  bool fpga8Bit = false;
  {
    std::lock_guard lock(ParamsMutex());
    fpga8Bit = g_Parameters.Fpga8Bit != 0;
  }
  // An empty image goes to the driver as the flag byte alone.
  const bool loaded = DrvGetDriverVersion(id.driverVersion, owner) && DrvInit(image.bytes, fpga8Bit, owner);
  if (!loaded || !DrvGetFpgaVersion(id.fpgaVersion, owner) || !ReadAccessModes(id, owner)) {
    DrvClose();  // a failed DrvInit may have closed it already
    return false;
  }
  return true;
}

std::optional<std::string> OsRefusal(uint32_t osCode) {
  switch (osCode) {
    case 1: case 2: case 8: case 9: case 10: case 11: case 12: case 14: case 15: case 16: return std::nullopt;
    case 3: return "WINNT 3.5x not supported";
    case 4: return "";
    case 5: case 6: case 7: return "WIN9x/WINME not supported";
    default: return "Unknown and unsupported operating system detected";
  }
}

bool CheckAdapter(OwnerToken owner, AdapterIdentity& id) {
  const bool usb = DrvIsUsbAdapter();
  const VersionRequirements& need = RequirementsFor(usb);
  if (id.driverVersion < need.driver) Tell(owner, "Expired driver version detected", "Warning", BoxIcon::Warning);
  if (id.fpgaVersion < need.fpga) Tell(owner, "Expired FPGA version detected", "Warning", BoxIcon::Warning);

  // The adapter's serial and version texts; any failure is a failed check.
  std::optional<std::string> serialText;
  if (const auto refusal = OsRefusal(id.osVersion)) {
    if (!refusal->empty()) Tell(owner, *refusal, "Error", BoxIcon::Warning);
  } else {
    serialText = ReadAdapterSerial(id);
  }
  if (!serialText) {
    Tell(owner, "No valid versiontuple found", "Error", BoxIcon::Error);
    CloseAnalyzerAdapter(owner);
    return false;
  }
  if (id.hwVersion < need.hardware) Tell(owner, "Expired Hardware detected", "Warning", BoxIcon::Warning);
  if (std::string_view(*serialText).substr(0, 3) != need.hardwareType) {
    Tell(owner, "Wrong hardware detected", "Error", BoxIcon::Error);
    CloseAnalyzerAdapter(owner);
    return false;
  }
  return true;
}

void CloseAnalyzerAdapter(OwnerToken owner) {
  // An initialised adapter is told to let go first.
  if (g_hDriver.Valid()) DrvDeinit(owner);
  DrvClose();
}

bool BringUpAnalyzerAdapter(OwnerToken owner, uint32_t osCode) {
  AdapterIdentity id;
  id.osVersion = osCode;
  g_AdapterIdentity.Set(id);
  bool open = OpenDriverDevice(false, owner);
  if (!open) {
    StartDriverService();
    open = OpenDriverDevice(true, owner);
  }
  if (!open || !InitAnalyzerHardware(owner, id)) {
    DrvClose();
    Tell(owner, "Simulation mode only!", "Information", BoxIcon::Information);
    return false;
  }
  const bool usable = CheckAdapter(owner, id);
  // What was read stays known (the about box shows it) even when the checks
  // refused the adapter.
  g_AdapterIdentity.Set(id);
  return usable;
}

bool StartUpAnalyzerAdapter(OwnerToken owner) {
  const bool usable = BringUpAnalyzerAdapter(owner);
  if (usable) DrvGetAlarmOutput(g_AlarmOutputState, owner);
  return usable;
}

}  // namespace vx
