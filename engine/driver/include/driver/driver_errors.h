// Texts of the driver's failures: every driver operation reports its own
// failure in a message box whose text comes from the status code, the
// operation and where the request failed (at once or on completion).
//
// Which thread: any. ComposeDriverError is pure; ReportDriverError takes the
// one lock under which driver error boxes are composed and handed to the host.
#pragma once

#include <cstdint>
#include <string>

#include "core/host.h"
#include "platform/device.h"

namespace vx {

// The operations as their error texts tell them apart. The register write of
// the hardware-trigger table has two: the index write and the data write.
enum class DrvOp {
  GetBusyState,
  GetDriverVersion,
  GetFpgaVersion,
  GetAccessModes,
  GetVersionTuple,
  Init,
  GetBitRate,
  SetSpeed,
  SetEventMask,
  Deinit,
  Reset,
  GetData,
  HwTriggerIndexWrite,
  HwTriggerDataWrite,
  Stop,
  GetAlarmOutput,
  SetAlarmOutput,
  GetVersions,
};

struct DriverErrorBox {
  std::string label;    // the operation's label with the status in lower-case hex
  std::string text;     // the box text
  std::string caption;  // "Error", or "Warning" for the COM20022 warning
  BoxIcon icon = BoxIcon::Error;
  bool countsAsSuccess = false;  // the operation succeeds after this box (COM20022)
};

// The box for a failed operation.
DriverErrorBox ComposeDriverError(DrvOp op, uint32_t status, DevicePhase phase);

// Composes the box, keeps it as the last driver error and shows it through the
// host without waiting. Returns whether the operation counts as successful.
bool ReportDriverError(DrvOp op, uint32_t status, DevicePhase phase, OwnerToken owner);

// Shows a fixed box under the same lock (e.g. "Invalid Drv Handle").
void ShowDriverBox(std::string text, std::string caption, OwnerToken owner);

// The last driver error box: g_DrvErrorCode (label), g_DrvErrorText, g_DrvErrorCaption.
struct DriverErrorSnapshot {
  std::string code;
  std::string text;
  std::string caption;
};
DriverErrorSnapshot LastDriverError();

}  // namespace vx
