// The capture adapter's driver operations as the device seam carries them:
// function numbers, buffer sizes and the driver's status codes. Shared by the
// engine's driver interface, the character-device backend and the emulator.
// docs/driver-interface.md states the same contract for driver writers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx {

// Function numbers (the request record's "function" field).
enum DriverFunction : uint32_t {
  kFnGetDriverVersion = 23,  // out 2: driver version, high byte major, low byte minor
  kFnGetFpgaVersion = 24,    // out 2
  kFnSetSpeed = 25,          // in 2: ExtTimeoutIndex << 4 | BitRateIndex
  kFnSetEventMask = 27,      // in 2
  kFnGetData = 30,           // out 1,028: one data block
  kFnInit = 31,              // in 1 + image size
  kFnDeinit = 32,
  kFnGetBitRate = 33,        // out 2
  kFnReset = 35,
  kFnGetAccessModes = 37,    // out 4: FPGA access mode, COM20022 access mode
  kFnRegister = 38,          // in 6, out 6: one register record
  kFnGetVersionTuple = 39,   // out 256
  kFnStop = 40,
  kFnGetAlarmOutput = 41,    // out 2
  kFnSetAlarmOutput = 42,    // in 2: 0 on, 1 off
  kFnGetBusyState = 43,      // out 2
  kFnGetVersions = 44,       // out 12
};

// Buffer sizes of the operations.
inline constexpr std::size_t kDrvWordSize = 2;
inline constexpr std::size_t kDrvDataBlockSize = 1028;
inline constexpr std::size_t kDrvAccessModesSize = 4;
inline constexpr std::size_t kDrvRegisterSize = 6;
inline constexpr std::size_t kDrvVersionTupleSize = 256;
inline constexpr std::size_t kDrvVersionsSize = 12;
// The largest FPGA configuration image DrvInit sends (its input is one more
// byte: the access-width flag in front of the image).
inline constexpr std::size_t kDrvMaxImageSize = 1024 * 1024;
inline constexpr std::size_t kDrvMaxInitSize = kDrvMaxImageSize + 1;

// Driver status codes (0xE005xxxx).
enum DriverStatus : uint32_t {
  kDrvStatusNotHighSpeed = 0xE005040C,   // "USB interface is not running in high speed mode."
  kDrvStatusBufSize = 0xE0050422,        // "Internal Error (bufsize)"
  kDrvStatusHwNotFound = 0xE0050443,     // "Analyzer hardware not found or defective"
  kDrvStatusSram = 0xE0050444,           // "SRAM failure"
  kDrvStatusInvalidSignal = 0xE0050446,  // "Invalid signal input to hardware"
  kDrvStatusCfgDone = 0xE0050452,        // "FPGA Error: CFGDONE"
  kDrvStatusNStatus = 0xE0050453,        // "FPGA Error: NSTATUS"
  kDrvStatusPcmciaSequence = 0xE005045C, // "PCMCIA Interface Error: Sequence"
  kDrvStatus4CMissing = 0xE005045D,      // "PCMCIA Interface Error: 4C missing"
  kDrvStatusFifoEmpty = 0xE005045E,      // "PCMCIA Interface Error: FIFO empty"
  kDrvStatusCom20022 = 0xE005045F,       // "COM20022 failed! Transmit function disabled" (a warning)
  kDrvStatusRdyNBsy = 0xE0050463,        // "FPGA Error: Load (RDYnBSY)"
};

// The register operation of every request the program makes: write.
inline constexpr uint16_t kDrvRegisterWrite = 1;

// Registers of the adapter's hardware-trigger table.
inline constexpr uint16_t kUsbTriggerIndexRegister = 8;
inline constexpr uint16_t kUsbTriggerDataRegister = 20;
inline constexpr uint16_t kPciTriggerIndexRegister = 10;
inline constexpr uint16_t kPciTriggerDataRegister = 22;

}  // namespace vx
