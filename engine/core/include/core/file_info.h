// The information of the replayed (or last inspected) record file, as its
// header reader found it.
//
// Threads: read and written whole under its own lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/locked_value.h"

// Header information of a record file, filled by the header reader. Fields
// without their item in the file stay 0. In memory only (never written raw).
struct S_FILE_INFO {
  uint8_t VersionMajor;
  uint8_t VersionMinor;
  uint16_t Build;
  uint16_t FpgaAccess;
  uint16_t ComAccess;
  uint32_t Serial;
  uint32_t OsCode;
  uint16_t PluginIfVersion;
  uint16_t DriverVersion;
  uint16_t FpgaVersion;
  uint16_t FirmwareVersion;   // no header item carries it: always 0
  uint16_t HardwareVersion;
  uint32_t IttAlwaysOn;
  uint32_t IttFirstNodeAlwaysOn;
  uint32_t PacDataOn;
  uint32_t CaptureFlagsPresent;
  uint32_t BitRatePresent;
  uint32_t BitRateIndex;      // 0..9 when BitRatePresent
  uint32_t ExtTimeoutIndex;   // 0..4
  uint32_t NetworkType;       // 0 ARCNET, 1 CIRCLINK
  uint32_t PageSizeIndex;     // 0..3
  uint32_t NetworkPresent;
  uint64_t EndTime;           // ticks; 0 for a file without end time
  uint64_t StartTime;         // ticks
  uint32_t Valid;
};
static_assert(sizeof(S_FILE_INFO) == 96);
static_assert(offsetof(S_FILE_INFO, Serial) == 8);
static_assert(offsetof(S_FILE_INFO, HardwareVersion) == 24);
static_assert(offsetof(S_FILE_INFO, IttAlwaysOn) == 28);
static_assert(offsetof(S_FILE_INFO, NetworkPresent) == 64);
static_assert(offsetof(S_FILE_INFO, EndTime) == 72);
static_assert(offsetof(S_FILE_INFO, StartTime) == 80);
static_assert(offsetof(S_FILE_INFO, Valid) == 88);

// The replayed (or last inspected) file's information.
extern vx::LockedValue<S_FILE_INFO> g_FileInfo;
