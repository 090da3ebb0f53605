// The identity of the adapter in use: its versions, access modes, serial
// number, and the operating-system code. One value, set as a whole by the
// adapter bring-up and read as a copy by whoever needs it: the record-file
// writer copies it into every header, the plug-in server sends the serial,
// the about box shows it.
//
// Threads: set on the thread that brings the adapter up (the GUI thread, the
// headless program's main thread); read from any thread (the data fetch
// thread when it writes a header, the plug-in threads).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/locked_value.h"
#include "core/host.h"
#include "driver/driver_records.h"

namespace vx {

// The operating-system code of this system: every feature gated on the
// system is on.
inline constexpr uint32_t kLinuxOsCode = 16;

struct AdapterIdentity {
  uint16_t driverVersion = 0;    // high byte major, low byte minor
  uint16_t fpgaVersion = 0;      // high byte major, low byte minor
  uint16_t fpgaAccessMode = 0;   // the adapter's mode + 1: 1 16-bit I/O, 2 8-bit I/O, 0 not available
  uint16_t comAccessMode = 0;    // the same for the COM20022
  uint16_t hwVersion = 0;        // four decimal digits: 0x0123 stands for 01.23
  uint16_t firmwareVersion = 0;  // USB adapter only
  uint32_t hwSerial = 0;
  uint32_t osVersion = kLinuxOsCode;

  bool operator==(const AdapterIdentity&) const = default;
};

// The hardware version as the bring-up shows it: high and low byte as two
// hex digits each, "  01.23".
std::string HardwareVersionText(uint16_t hwVersion);
// The hardware version from a version text: its characters 3, 4, 6 and 7
// (counting from 1), each a decimal digit, as four 4-bit digits. Nothing when
// the text is shorter than 7 characters or one of them is not a digit.
std::optional<uint16_t> HardwareVersionFromText(std::string_view versionText);
// The serial text read as a decimal number: its leading digits (none: 0).
// Nothing when they do not fit 32 bits.
std::optional<uint32_t> SerialFromText(std::string_view serialText);
// Takes the USB adapter's versions answer into the identity: serial,
// hardware version (through its version text) and firmware version. False
// when the serial or the version cannot be read.
bool TakeUsbVersions(AdapterIdentity& identity, const S_DRV_VERSIONS& versions);

// The maker and product names that the PCI/PCMCIA adapter's level-1 version
// tuple carries.
inline constexpr std::string_view kAdapterMakerName = "BROMAK AG";
inline constexpr std::string_view kAdapterProductName = "VELMORAN ARCNET ANALYZER";

struct VersionTupleTexts {
  std::string version;  // at most 7 characters
  std::string serial;   // at most 31 characters
};
// Walks the PCI/PCMCIA adapter's version tuples: the level-1 version tuple
// (code 0x15) holds, from its fifth byte, the maker and product names, the
// version text, and 10 bytes after the version text's start the serial
// text. Other tuples are skipped by their link byte. Nothing when the names
// differ or the serial text would not end inside the block.
std::optional<VersionTupleTexts> ParseVersionTuple(std::span<const uint8_t> tuples);

// Reads the open adapter's identity through the driver: driver and FPGA
// versions, access modes, and the serial and hardware version (the USB
// adapter's versions answer, the PCI/PCMCIA adapter's version tuple).
// Nothing when a request fails (the driver interface has reported it) or the
// version tuple is not the adapter's. Call it after DrvInit.
std::optional<AdapterIdentity> ReadAdapterIdentity(OwnerToken owner);
// The FPGA's and the interface's access modes into id (counted from 1).
// False when the request fails (the driver interface has reported it).
bool ReadAccessModes(AdapterIdentity& id, OwnerToken owner);
// The serial and hardware version part of it: takes them (and the USB
// adapter's firmware version) into id and gives the serial text; nothing,
// and id unchanged, when a request fails or the answer cannot be read.
std::optional<std::string> ReadAdapterSerial(AdapterIdentity& id);

}  // namespace vx

// The adapter in use; all zero but the system code while none was brought up.
extern vx::LockedValue<vx::AdapterIdentity> g_AdapterIdentity;
