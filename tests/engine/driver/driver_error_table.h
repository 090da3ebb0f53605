// The driver's error texts and labels by operation, status and phase, as a
// table shared by the composition test and the emulator's fault-injection test.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include "driver/driver_errors.h"
#include "platform/driver_codes.h"

namespace vx::test {

// Inline constants, so that several test sources can include this header without duplicate
// definitions at link time. They keep the map keys below short.
inline constexpr DevicePhase C = DevicePhase::Completion;
inline constexpr DevicePhase I = DevicePhase::Immediate;

// Each format takes the status as its one %x argument. A leading space is part of the expected
// label, because the label is put straight behind "Unknown Error" with no separator.
struct LabelRow {
  DrvOp op;
  const char* completion;
  const char* immediate;
};

// MappedTexts walks these same rows, so an operation added here also gets the buffer-size text
// unless it is excluded there. Labels need not be unique: Stop, GetAlarmOutput and SetAlarmOutput
// share both formats, and GetBusyState has the same one for both phases.
inline const LabelRow kLabels[] = {
    {DrvOp::GetBusyState, " DRV %x", " DRV %x"},
    {DrvOp::GetDriverVersion, " DRV %x", "DRV 2 %x"},
    {DrvOp::GetFpgaVersion, "HW %x", "HW2 %x"},
    {DrvOp::GetAccessModes, "GAM %x", "GAM2 %x"},
    {DrvOp::GetVersionTuple, " GETTUPLE %x", "GETTUPLE2 %x"},
    {DrvOp::Init, " INIT  %x", "INIT2 %x"},
    {DrvOp::GetBitRate, " BR %x", "BR2 %x"},
    {DrvOp::SetSpeed, " ST %x", "ST2 %x"},
    {DrvOp::SetEventMask, " SF %x", "SF2 %x"},
    {DrvOp::Deinit, " DEINIT %x", "DEINIT2 %x"},
    {DrvOp::Reset, " RESET %x", "RESET2 %x"},
    {DrvOp::GetData, " GFD %x", "GFD2 %x"},
    {DrvOp::HwTriggerIndexWrite, " SF %x", "SHWT2 %x"},
    {DrvOp::HwTriggerDataWrite, " SF %x", "SHWT3 %x"},
    {DrvOp::Stop, " ST %x", "OFF2 %x"},
    {DrvOp::GetAlarmOutput, " ST %x", "OFF2 %x"},
    {DrvOp::SetAlarmOutput, " ST %x", "OFF2 %x"},
    {DrvOp::GetVersions, "GET_VERSIONS %x", "GET_VERSIONS2 %x"},
};

// The last two values have no entry in MappedTexts and so exercise the fallback for every
// operation; status 0 prints as a plain "0".
inline const uint32_t kStatuses[] = {
    kDrvStatusNotHighSpeed, kDrvStatusBufSize,  kDrvStatusHwNotFound,    kDrvStatusSram,
    kDrvStatusInvalidSignal, kDrvStatusCfgDone, kDrvStatusNStatus,       kDrvStatusPcmciaSequence,
    kDrvStatus4CMissing,    kDrvStatusFifoEmpty, kDrvStatusCom20022,     kDrvStatusRdyNBsy,
    0xE0050999,             0};

using Key = std::tuple<DrvOp, uint32_t, DevicePhase>;

// Every mapped (operation, status, phase) and its text; everything else is unknown.
inline std::map<Key, std::string> MappedTexts() {
  std::map<Key, std::string> m;
  const std::string bufsize = "Internal Error (bufsize)";
  for (const LabelRow& row : kLabels) {
    const DrvOp op = row.op;
    // Five operations have no text of their own for this status, so for them it must come out as
    // unknown. The other thirteen get it in the completion phase.
    if (op != DrvOp::GetVersionTuple && op != DrvOp::Init && op != DrvOp::Deinit &&
        op != DrvOp::Reset && op != DrvOp::GetData)
      m[{op, kDrvStatusBufSize, C}] = bufsize;
  }
  m[{DrvOp::GetBusyState, kDrvStatusBufSize, I}] = bufsize;
  const std::string highSpeed = "USB interface is not running in high speed mode.";
  m[{DrvOp::GetBusyState, kDrvStatusNotHighSpeed, C}] = highSpeed;
  m[{DrvOp::GetBusyState, kDrvStatusNotHighSpeed, I}] = highSpeed;
  // Only the immediate phase is mapped here; on completion the same status gives "Unknown Error
  // DRV " and the code.
  m[{DrvOp::GetDriverVersion, kDrvStatusNotHighSpeed, I}] = highSpeed;
  m[{DrvOp::GetData, kDrvStatusInvalidSignal, C}] = "Invalid signal input to hardware";
  m[{DrvOp::Init, kDrvStatusHwNotFound, C}] = "Analyzer hardware not found or defective";
  for (DevicePhase p : {C, I}) {
    m[{DrvOp::Init, kDrvStatusSram, p}] = "SRAM failure";
    m[{DrvOp::Init, kDrvStatusNStatus, p}] = "FPGA Error: NSTATUS";
    m[{DrvOp::Init, kDrvStatusRdyNBsy, p}] = "FPGA Error: Load (RDYnBSY)";
    m[{DrvOp::Init, kDrvStatusCfgDone, p}] = "FPGA Error: CFGDONE";
    m[{DrvOp::Init, kDrvStatusPcmciaSequence, p}] = "PCMCIA Interface Error: Sequence";
    m[{DrvOp::Init, kDrvStatus4CMissing, p}] = "PCMCIA Interface Error: 4C missing";
    m[{DrvOp::Init, kDrvStatusFifoEmpty, p}] = "PCMCIA Interface Error: FIFO empty";
    m[{DrvOp::Init, kDrvStatusCom20022, p}] = "COM20022 failed! Transmit function disabled";
  }
  return m;
}

// The expected label (printf format of the row, with the status) and text.
inline std::string ExpectedLabel(const LabelRow& row, uint32_t status, DevicePhase phase) {
  char label[64];
  std::snprintf(label, sizeof(label), phase == C ? row.completion : row.immediate, status);
  return label;
}
inline std::string ExpectedText(const std::map<Key, std::string>& mapped, const LabelRow& row, uint32_t status,
                                DevicePhase phase) {
  // GetData with 0xE0050999 on completion has no entry, so the result is "Unknown Error" plus "
  // GFD e0050999".
  if (auto it = mapped.find({row.op, status, phase}); it != mapped.end()) return it->second;
  return "Unknown Error" + ExpectedLabel(row, status, phase);
}

}  // namespace vx::test
