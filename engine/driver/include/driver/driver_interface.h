// The adapter driver interface: the only code that talks to the capture
// adapter's driver. One free function per driver operation on the open
// device; each reports its own failure in a message box (through the host,
// without waiting) and returns whether it succeeded.
//
// Which thread: the GUI thread (bring-up, connect, disconnect, dialogs,
// exit), the data fetch thread (DrvGetData, DrvReset, DrvSetEventMask,
// DrvGetAlarmOutput, DrvSetAlarmOutput) and the bit-rate check thread
// (DrvGetBitRate). Requests run concurrently without a lock around them; a
// request keeps the device it started on alive, so closing the device while a
// request runs is safe (the request ends on its own, DrvGetData within 100 ms).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "core/element_stream.h"
#include "core/host.h"
#include "core/parameters.h"
#include "driver/driver_errors.h"
#include "driver/driver_records.h"
#include "platform/device.h"
#include "platform/driver_codes.h"

namespace vx {

// The open device, or none ("invalid"). Every operation tests it first.
class DriverHandle {
 public:
  bool Valid() const;
  std::shared_ptr<Device> Get() const;
  void Set(std::shared_ptr<Device> device);
  // Takes the device out; it is destroyed when the last running request ends.
  std::shared_ptr<Device> Release();
  // Releases the device only when it is still the given one.
  bool ReleaseIf(const Device* device);

 private:
  mutable std::mutex m_;
  std::shared_ptr<Device> device_;
};

// The name under which the device was opened (at most 63 characters).
class DriverDeviceName {
 public:
  static constexpr std::size_t kCapacity = 64;
  std::string Get() const;
  void Set(std::string_view name);

 private:
  mutable std::mutex m_;
  std::array<char, kCapacity> chars_{};
};

}  // namespace vx

extern vx::DriverHandle g_hDriver;
extern vx::DriverDeviceName g_DriverDeviceName;

namespace vx {

// ---------------------------------------------------------------------------
// Opening and closing the device.

// The device names, tried in this order.
inline constexpr std::array<std::string_view, 4> kDriverDeviceNames = {
    "velmoran-usb", "velmoran-usb1", "velmoran", "velmoran1"};

struct DriverOpenAttempt {
  std::unique_ptr<Device> device;
  std::string name;       // the name that opened, empty when none did
  bool busy = false;      // at least one name exists but is in use elsewhere
  std::string refused;    // the first reason a name gave for refusing to open
};

// Tries the device names in order through OpenDevice; the first that opens wins.
DriverOpenAttempt OpenFirstDriverDevice();
// What to tell the user when no device opened: in use elsewhere, refused
// (with the reason), or none found.
std::string NoDriverDeviceText(const DriverOpenAttempt& attempt);

// Makes the device the open device under the name (replacing any open one).
void DrvOpen(std::unique_ptr<Device> device, std::string_view name);
// Closes the open device: g_hDriver becomes invalid, the name empty.
void DrvClose();

// The adapter variant follows from the device name: "usb" in it is the USB
// adapter, otherwise the PCI/PCMCIA adapter.
bool IsUsbAdapterName(std::string_view deviceName);
bool DrvIsUsbAdapter();

// ---------------------------------------------------------------------------
// Words the callers build.

// The speed word of DrvSetSpeed: ExtTimeoutIndex << 4 | BitRateIndex (the
// bit-rate index kept to its four bits).
uint16_t SpeedWord(uint32_t extTimeoutIndex, uint32_t bitRateIndex);
// The event mask of DrvSetEventMask: bit 0 ITT always on, bit 1 ITT of the
// first node, bit 2 PAC data, bits 3 and 4 always, bit 5 extender box present.
uint16_t EventMaskWord(bool ittAlwaysOn, bool ittFirstNodeAlwaysOn, bool pacDataOn,
                       bool extenderBoxPresent);

// ---------------------------------------------------------------------------
// The operations.

bool DrvGetDriverVersion(uint16_t& version, OwnerToken owner);
bool DrvGetFpgaVersion(uint16_t& version, OwnerToken owner);
bool DrvSetSpeed(uint16_t speed, OwnerToken owner);
bool DrvSetEventMask(uint16_t mask, OwnerToken owner);
// The next data block. The returned bytes are decoded as they came: bytes the
// driver did not return read as zero (fewer than 4 give a Length 0 block); a
// bad Length is left for the caller to refuse (LengthValid).
bool DrvGetData(S_DRV_DATA_BLOCK& block, OwnerToken owner);
// Sends the access-width flag (1 for 8-bit FPGA access) and the image. An
// image above kDrvMaxImageSize is refused as the driver would refuse it. A
// completion failure other than the COM20022 warning closes the device.
bool DrvInit(std::span<const uint8_t> image, bool fpga8Bit, OwnerToken owner);
bool DrvDeinit(OwnerToken owner);
// The detected bit rate: 0..9, kBitRateNone, kBitRateSeveral, kBitRateUnspecified.
// A failed request leaves kBitRateNone in the word.
bool DrvGetBitRate(uint16_t& code, OwnerToken owner);
// Without a device shows "Invalid Drv Handle".
bool DrvReset(OwnerToken owner);
bool DrvGetAccessModes(uint16_t& fpgaMode, uint16_t& comMode, OwnerToken owner);
bool DrvGetVersionTuple(std::array<uint8_t, kDrvVersionTupleSize>& tuples);
bool DrvStop(OwnerToken owner);
// Extender box query: state 1 when the word is 0 (no box), 2 otherwise;
// without a device the state becomes 0 (no box shown); a failed request
// leaves it unchanged.
bool DrvGetAlarmOutput(uint32_t* state, OwnerToken owner);
bool DrvGetAlarmOutput(std::atomic<uint32_t>& state, OwnerToken owner);
// Switches the alarm output on (sends 0) or off (sends 1).
bool DrvSetAlarmOutput(bool on);
bool DrvGetBusyState(uint16_t& busy);
bool DrvGetVersions(S_DRV_VERSIONS& versions);

// Writes the 256 id-mask words of the table through the index and data
// registers (ID, then mask, for IDs 0..255); the first failed write ends it.
bool DrvWriteHwTriggerTable(const S_HW_TRIGGER& table, OwnerToken owner);

// The table the adapter gets for the hardware-trigger settings.
S_HW_TRIGGER BuildHwTriggerTable(const S_HW_TRIGGER& settings);
// Builds the table from g_Parameters.HwTrigger (copied under ParamsMutex, so
// the caller must not hold it) and sends it.
bool SetHwTrigger(OwnerToken owner);
// The same from settings the caller already holds.
bool SetHwTrigger(const S_HW_TRIGGER& settings, OwnerToken owner);

}  // namespace vx
