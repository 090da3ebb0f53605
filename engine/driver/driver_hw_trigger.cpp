// The adapter's hardware-trigger table: built from the settings and written
// through the index and data registers.
#include <mutex>

#include "driver/driver_call.h"
#include "driver/driver_interface.h"
#include "driver/hw_trigger_events.h"

namespace vx {

namespace {

// The answer buffer starts as a copy of the request and is not looked at; only success matters.
bool WriteRegister(DrvOp op, uint16_t reg, uint16_t value, OwnerToken owner) {
  const DrvRegisterBytes in = WriteDrvRegister({reg, value, kDrvRegisterWrite});
  DrvRegisterBytes out = in;
  return DriverCall(op, kFnRegister, in, out, owner).ok;
}

}  // namespace

// Stops at the first failed write, so entries written before it stay changed in the adapter.
bool DrvWriteHwTriggerTable(const S_HW_TRIGGER& table, OwnerToken owner) {
  if (!g_hDriver.Valid()) return false;
  const bool usb = DrvIsUsbAdapter();
  const uint16_t indexRegister = usb ? kUsbTriggerIndexRegister : kPciTriggerIndexRegister;
  const uint16_t dataRegister = usb ? kUsbTriggerDataRegister : kPciTriggerDataRegister;
  for (uint16_t id = 0; id < kNodeCount; ++id) {
    // The index write selects the node's entry for the data write that follows, so the order
    // matters.
    if (!WriteRegister(DrvOp::HwTriggerIndexWrite, indexRegister, id, owner)) return false;
    if (!WriteRegister(DrvOp::HwTriggerDataWrite, dataRegister, table.HwIdMask[id], owner))
      return false;
  }
  return true;
}

// Clears the bits of disabled events from the node masks; an event bit 0x0004 gives keep 0xFFFB.
// With the trigger inactive the zero table is still written in full, which replaces masks set
// earlier.
S_HW_TRIGGER BuildHwTriggerTable(const S_HW_TRIGGER& settings) {
  S_HW_TRIGGER table{};
  if (settings.HwTriggerActive == 0) return table;  // a full table of zero masks
  table = settings;
  for (int event = 0; event < kHwNodeEventCount; ++event) {
    if (settings.HwEventEnable[event] != 0) continue;
    const uint16_t keep = static_cast<uint16_t>(~g_HwTriggerEventBits[event]);
    for (int id = 1; id < kNodeCount; ++id) table.HwIdMask[id] &= keep;
  }
  // Node ID 0 also carries the node-less events 6..8 in bits 0x01..0x04.
  if (settings.HwEventEnable[4] == 0) table.HwIdMask[0] &= static_cast<uint16_t>(~g_HwTriggerEventBits[4]);
  if (settings.HwEventEnable[5] == 0) table.HwIdMask[0] &= static_cast<uint16_t>(~g_HwTriggerEventBits[5]);
  return table;
}

bool SetHwTrigger(const S_HW_TRIGGER& settings, OwnerToken owner) {
  return DrvWriteHwTriggerTable(BuildHwTriggerTable(settings), owner);
}

bool SetHwTrigger(OwnerToken owner) {
  S_HW_TRIGGER settings;
  {
    // The settings are copied under the lock, so the many driver requests that follow run without
    // holding it.
    std::lock_guard lock(ParamsMutex());
    settings = g_Parameters.HwTrigger;
  }
  return SetHwTrigger(settings, owner);
}

}  // namespace vx
