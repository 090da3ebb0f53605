/*
 * Tests how the hardware trigger settings reach the adapter as register writes. SetHwTrigger turns
 * the settings into one mask per ID and sends 256 pairs, an index write followed by a data write,
 * through the scripted device. RegisterWrites decodes the recorded requests in order, so the index
 * write for an ID sits at 2 * ID and its mask at 2 * ID + 1. The tests also cover the register
 * choice by device name, settings taken from g_Parameters, a failure in mid-table and a closed
 * device.
 */
#include <gtest/gtest.h>

#include "engine/driver/driver_fixture.h"

using namespace vx;
using vx::test::DriverTest;

namespace {

struct Write {
  uint16_t reg;
  uint16_t value;
  uint16_t operation;
};

// Requests for other functions are skipped and the order is kept. The checks are EXPECT because
// gtest's ASSERT macros need a function returning void.
std::vector<Write> RegisterWrites(const ScriptedDevice& device) {
  std::vector<Write> writes;
  for (const RecordedRequest& r : device.Requests()) {
    if (r.function != kFnRegister) continue;
    EXPECT_EQ(r.in.size(), kDrvRegisterSize);
    EXPECT_EQ(r.outSize, kDrvRegisterSize);
    const S_DRV_REGISTER reg = ReadDrvRegister(r.in);
    writes.push_back({reg.Register, reg.Value, reg.Operation});
  }
  return writes;
}

S_HW_TRIGGER AllSet() {
  S_HW_TRIGGER s{};
  s.HwTriggerActive = 1;
  for (auto& e : s.HwEventEnable) e = 1;
  for (auto& m : s.HwIdMask) m = 0x7F;
  return s;
}

}  // namespace

TEST_F(DriverTest, InactiveTriggerSendsAFullTableOfZeroMasks) {
  S_HW_TRIGGER settings = AllSet();
  // Masks and events are still all set, so the zeros expected below can come only from this flag.
  settings.HwTriggerActive = 0;
  ASSERT_TRUE(SetHwTrigger(settings, kMainWindow));
  const auto writes = RegisterWrites(*device_);
  ASSERT_EQ(writes.size(), 512u);
  for (std::size_t id = 0; id < 256; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(writes[2 * id].reg, kUsbTriggerIndexRegister);
    EXPECT_EQ(writes[2 * id].value, id);
    EXPECT_EQ(writes[2 * id + 1].reg, kUsbTriggerDataRegister);
    EXPECT_EQ(writes[2 * id + 1].value, 0);
    EXPECT_EQ(writes[2 * id].operation, 1);
    EXPECT_EQ(writes[2 * id + 1].operation, 1);
  }
}

TEST_F(DriverTest, DisabledEventsClearTheirBitsAndPciUsesItsRegisters) {
  Open("velmoran");
  S_HW_TRIGGER settings = AllSet();
  settings.HwEventEnable[0] = 0;  // 0x02
  settings.HwEventEnable[4] = 0;  // 0x20
  settings.HwEventEnable[5] = 0;  // 0x40
  settings.HwEventEnable[7] = 0;  // node-less: kept as stored in the mask of ID 0
  ASSERT_TRUE(SetHwTrigger(settings, kMainWindow));
  const auto writes = RegisterWrites(*device_);
  ASSERT_EQ(writes.size(), 512u);
  EXPECT_EQ(writes[0].reg, kPciTriggerIndexRegister);
  EXPECT_EQ(writes[1].reg, kPciTriggerDataRegister);
  EXPECT_EQ(writes[1].value, 0x7F & ~0x20 & ~0x40);  // ID 0 keeps 0x02 and its node-less bits
  // 0x02, 0x20 and 0x40 add up to 0x62, which leaves 0x1D; disabling event 7 takes nothing more
  // away.
  for (std::size_t id = 1; id < 256; ++id) EXPECT_EQ(writes[2 * id + 1].value, 0x7F & ~0x62);

  const S_HW_TRIGGER table = BuildHwTriggerTable(settings);
  EXPECT_EQ(table.HwIdMask[0], 0x1F);
  EXPECT_EQ(table.HwIdMask[255], 0x1D);
  EXPECT_EQ(table.HwTriggerActive, 1u);
}

TEST_F(DriverTest, SetHwTriggerReadsTheParameterBlock) {
  S_HW_TRIGGER saved;
  {
    // The inner scope releases the mutex before SetHwTrigger runs, leaving the call free to lock
    // it.
    std::lock_guard lock(ParamsMutex());
    saved = g_Parameters.HwTrigger;
    g_Parameters.HwTrigger = AllSet();
    g_Parameters.HwTrigger.HwIdMask[9] = 0x08;
  }
  EXPECT_TRUE(SetHwTrigger(kMainWindow));
  const auto writes = RegisterWrites(*device_);
  ASSERT_EQ(writes.size(), 512u);
  EXPECT_EQ(writes[2 * 9 + 1].value, 0x08);
  std::lock_guard lock(ParamsMutex());
  g_Parameters.HwTrigger = saved;
}

TEST_F(DriverTest, FirstFailedRegisterWriteEndsTheTable) {
  struct Case {
    const char* name;
    std::size_t failingWrite;  // 0-based
    DevicePhase phase;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"index write of ID 3", 6, DevicePhase::Immediate, "Unknown ErrorSHWT2 e0050999"},
      {"data write of ID 3", 7, DevicePhase::Immediate, "Unknown ErrorSHWT3 e0050999"},
      {"data write on completion", 7, DevicePhase::Completion, "Unknown Error SF e0050999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open("velmoran-usb");
    // Success answers fill the places before the failure: six of them let IDs 0 to 2 through, and
    // the seventh write is the index of ID 3.
    for (std::size_t i = 0; i < c.failingWrite; ++i) device_->Queue(kFnRegister, Answer({}));
    device_->Queue(kFnRegister, Fail(0xE0050999, c.phase));
    EXPECT_FALSE(SetHwTrigger(AllSet(), 9));
    // The failed write is counted, and no further register request may follow it.
    EXPECT_EQ(device_->CountOf(kFnRegister), c.failingWrite + 1);
    ASSERT_FALSE(host_.Boxes().empty());
    EXPECT_EQ(host_.Boxes().back().text, c.text);
    EXPECT_EQ(host_.Boxes().back().owner, 9u);
  }
}

TEST_F(DriverTest, HwTriggerWithoutDeviceFailsQuietly) {
  DrvClose();
  EXPECT_FALSE(SetHwTrigger(AllSet(), kMainWindow));
  EXPECT_TRUE(host_.Boxes().empty());
}
