/*
 * Turns a failed driver request into a message box and a record of the last error.
 * ComposeDriverError chooses label, text and icon from the operation, status and phase without
 * changing shared state. ReportDriverError then stores the result and queues the box under one
 * mutex, and LastDriverError copies the record under the same mutex. ShowDriverBox queues a box
 * but leaves the record as it was.
 */
#include "driver/driver_errors.h"

#include <cstdio>
#include <mutex>

#include "platform/driver_codes.h"

// The last driver error box, shared by every thread that runs a driver
// operation; written and read only under DriverErrorMutex().
std::string g_DrvErrorText;
std::string g_DrvErrorCaption;
// Its size also limits the label built in ComposeDriverError.
char g_DrvErrorCode[128] = {};

namespace vx {

namespace {

// A function-local static is constructed on first use, so the mutex is ready even for a call made
// during static initialisation.
std::mutex& DriverErrorMutex() {
  static std::mutex m;
  return m;
}

// Printf formats for the two phases in which a request can fail; each must take exactly one
// unsigned hex argument.
struct Labels {
  const char* completion;
  const char* immediate;
};

// Labels are not unique: SetSpeed, Stop and the alarm operations share " ST %x" on completion, so
// a label alone does not identify the operation.
Labels LabelsOf(DrvOp op) {
  switch (op) {
    case DrvOp::GetBusyState: return {" DRV %x", " DRV %x"};
    case DrvOp::GetDriverVersion: return {" DRV %x", "DRV 2 %x"};
    case DrvOp::GetFpgaVersion: return {"HW %x", "HW2 %x"};
    case DrvOp::GetAccessModes: return {"GAM %x", "GAM2 %x"};
    case DrvOp::GetVersionTuple: return {" GETTUPLE %x", "GETTUPLE2 %x"};
    case DrvOp::Init: return {" INIT  %x", "INIT2 %x"};
    case DrvOp::GetBitRate: return {" BR %x", "BR2 %x"};
    case DrvOp::SetSpeed: return {" ST %x", "ST2 %x"};
    case DrvOp::SetEventMask: return {" SF %x", "SF2 %x"};
    case DrvOp::Deinit: return {" DEINIT %x", "DEINIT2 %x"};
    case DrvOp::Reset: return {" RESET %x", "RESET2 %x"};
    case DrvOp::GetData: return {" GFD %x", "GFD2 %x"};
    case DrvOp::HwTriggerIndexWrite: return {" SF %x", "SHWT2 %x"};
    case DrvOp::HwTriggerDataWrite: return {" SF %x", "SHWT3 %x"};
    case DrvOp::Stop:
    case DrvOp::GetAlarmOutput:
    case DrvOp::SetAlarmOutput: return {" ST %x", "OFF2 %x"};
    case DrvOp::GetVersions: return {"GET_VERSIONS %x", "GET_VERSIONS2 %x"};
  }
  return {" %x", " %x"};
}

// The text an operation gives a status code, or nullptr when it does not map it.
const char* MappedText(DrvOp op, uint32_t status, DevicePhase phase) {
  const bool completion = phase == DevicePhase::Completion;
  // Codes whose meaning depends on operation or phase come first; the second switch holds texts
  // that apply to Init alone, in either phase.
  switch (status) {
    case kDrvStatusBufSize: {
      // GetBusyState maps this code in both phases, other operations only on completion. The
      // excluded ones fall through to the "Unknown Error" text.
      const bool excluded = op == DrvOp::GetVersionTuple || op == DrvOp::Init ||
                            op == DrvOp::Deinit || op == DrvOp::Reset || op == DrvOp::GetData;
      if ((completion && !excluded) || op == DrvOp::GetBusyState) return "Internal Error (bufsize)";
      return nullptr;
    }
    case kDrvStatusNotHighSpeed:
      if (op == DrvOp::GetBusyState || (op == DrvOp::GetDriverVersion && !completion))
        return "USB interface is not running in high speed mode.";
      return nullptr;
    case kDrvStatusInvalidSignal:
      return op == DrvOp::GetData && completion ? "Invalid signal input to hardware" : nullptr;
    case kDrvStatusHwNotFound:
      return op == DrvOp::Init && completion ? "Analyzer hardware not found or defective" : nullptr;
    default:
      break;
  }
  if (op != DrvOp::Init) return nullptr;
  switch (status) {
    case kDrvStatusSram: return "SRAM failure";
    case kDrvStatusNStatus: return "FPGA Error: NSTATUS";
    case kDrvStatusRdyNBsy: return "FPGA Error: Load (RDYnBSY)";
    case kDrvStatusCfgDone: return "FPGA Error: CFGDONE";
    case kDrvStatusPcmciaSequence: return "PCMCIA Interface Error: Sequence";
    case kDrvStatus4CMissing: return "PCMCIA Interface Error: 4C missing";
    case kDrvStatusFifoEmpty: return "PCMCIA Interface Error: FIFO empty";
    case kDrvStatusCom20022: return "COM20022 failed! Transmit function disabled";
    default: return nullptr;
  }
}

}  // namespace

DriverErrorBox ComposeDriverError(DrvOp op, uint32_t status, DevicePhase phase) {
  const Labels labels = LabelsOf(op);
  const char* format = phase == DevicePhase::Completion ? labels.completion : labels.immediate;
  char label[sizeof(g_DrvErrorCode)];
  std::snprintf(label, sizeof(label), format, static_cast<unsigned>(status));

  DriverErrorBox box;
  box.label = label;
  box.caption = "Error";
  box.icon = BoxIcon::Error;
  if (const char* text = MappedText(op, status, phase)) {
    box.text = text;
    // The one failure that counts as success: DriverCall then returns ok, and DrvInit keeps the
    // device open.
    if (op == DrvOp::Init && status == kDrvStatusCom20022) {
      box.caption = "Warning";
      box.icon = BoxIcon::Warning;
      box.countsAsSuccess = true;
    }
  } else {
    // The label becomes part of the text: an unmapped status 0x1F on completion of GetBitRate
    // reads "Unknown Error BR 1f".
    box.text = "Unknown Error" + box.label;
  }
  return box;
}

bool ReportDriverError(DrvOp op, uint32_t status, DevicePhase phase, OwnerToken owner) {
  DriverErrorBox box = ComposeDriverError(op, status, phase);
  // The box is handed over under the lock, so that boxes queue in the order
  // of the last-error record; ShowMessage only queues, it never waits.
  std::lock_guard lock(DriverErrorMutex());
  // The record is copied before the strings are moved into the message; the other way round it
  // could store emptied strings.
  std::snprintf(g_DrvErrorCode, sizeof(g_DrvErrorCode), "%s", box.label.c_str());
  g_DrvErrorText = box.text;
  g_DrvErrorCaption = box.caption;
  Host().ShowMessage({std::move(box.text), std::move(box.caption), box.icon, owner});
  return box.countsAsSuccess;
}

// Takes the same lock so that this box keeps its place in the queue among the reported errors.
void ShowDriverBox(std::string text, std::string caption, OwnerToken owner) {
  std::lock_guard lock(DriverErrorMutex());
  Host().ShowMessage({std::move(text), std::move(caption), BoxIcon::Error, owner});
}

// Copying all three under one lock keeps code, text and caption from the same error.
DriverErrorSnapshot LastDriverError() {
  std::lock_guard lock(DriverErrorMutex());
  return {g_DrvErrorCode, g_DrvErrorText, g_DrvErrorCaption};
}

}  // namespace vx
