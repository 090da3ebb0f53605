// Every driver operation failing through the emulated adapter's fault
// injection: the box the operation shows carries the text and label of its
// status and phase, for immediate and completion failures alike.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "driver/driver_interface.h"
#include "emulator/emulated_adapter.h"
#include "emulator/scenario.h"
#include "engine/driver/driver_error_table.h"
#include "engine/driver/driver_fixture.h"

namespace vx::emu {
namespace {

using vx::test::C;
using vx::test::I;
using vx::test::LabelRow;

// The emulated adapter, failing the failAt-th request of one function (the
// register write of the trigger table has an index and a data request).
class FailingAdapter : public Device {
 public:
  // The wrapped adapter plays the default scenario and is built afresh with each object, so the
  // call count and any fault left over never carry into another case.
  FailingAdapter(AdapterVariant v, uint32_t function, uint32_t status, DevicePhase phase, int failAt)
      : adapter_(v, DefaultScenario()), function_(function), status_(status), phase_(phase), failAt_(failAt) {}
  DeviceResult Request(uint32_t function, std::span<const uint8_t> in, std::span<uint8_t> out) override {
    // Because && stops early, the count rises only on requests of the watched function. With
    // failAt 2 the first such request goes through untouched, and the second has a single fault
    // queued just before it is forwarded, which that same request then meets. Later calls have
    // passed the number and add no further fault.
    if (function == function_ && ++calls_ == failAt_) adapter_.InjectFault(function, status_, phase_, 1);
    return adapter_.Request(function, in, out);
  }

 private:
  EmulatedAdapter adapter_;
  uint32_t function_, status_;
  DevicePhase phase_;
  int failAt_, calls_ = 0;
};

// Ties a driver operation to the device request that must fail for it: which function, which
// occurrence of it, on which adapter, and the call that triggers it.
struct OpCall {
  uint32_t function;
  int failAt;
  AdapterVariant variant;          // the version tuple exists on PCI, the versions on USB
  std::function<bool()> call;
};

// The buffers are static because the returned lambdas run after this function has ended. Statics
// also need no capture, so the lambdas stay free of dangling references. Their contents carry over
// between cases, which does no harm as the test looks only at the return value, the box and the
// error label.
OpCall CallFor(DrvOp op) {
  static uint16_t word;
  static uint16_t word2;
  static S_DRV_DATA_BLOCK block;
  static std::array<uint8_t, kDrvVersionTupleSize> tuples;
  static S_DRV_VERSIONS versions;
  const auto usb = AdapterVariant::Usb;
  switch (op) {
    case DrvOp::GetBusyState: return {kFnGetBusyState, 1, usb, [] { return DrvGetBusyState(word); }};
    case DrvOp::GetDriverVersion: return {kFnGetDriverVersion, 1, usb, [] { return DrvGetDriverVersion(word, kMainWindow); }};
    case DrvOp::GetFpgaVersion: return {kFnGetFpgaVersion, 1, usb, [] { return DrvGetFpgaVersion(word, kMainWindow); }};
    case DrvOp::GetAccessModes: return {kFnGetAccessModes, 1, usb, [] { return DrvGetAccessModes(word, word2, kMainWindow); }};
    case DrvOp::GetVersionTuple: return {kFnGetVersionTuple, 1, AdapterVariant::Pci, [] { return DrvGetVersionTuple(tuples); }};
    case DrvOp::Init:
      return {kFnInit, 1, usb, [] { return DrvInit(EmulatorImage(AdapterVariant::Usb), false, kMainWindow); }};
    case DrvOp::GetBitRate: return {kFnGetBitRate, 1, usb, [] { return DrvGetBitRate(word, kMainWindow); }};
    case DrvOp::SetSpeed: return {kFnSetSpeed, 1, usb, [] { return DrvSetSpeed(2, kMainWindow); }};
    case DrvOp::SetEventMask: return {kFnSetEventMask, 1, usb, [] { return DrvSetEventMask(0x1C, kMainWindow); }};
    case DrvOp::Deinit: return {kFnDeinit, 1, usb, [] { return DrvDeinit(kMainWindow); }};
    case DrvOp::Reset: return {kFnReset, 1, usb, [] { return DrvReset(kMainWindow); }};
    case DrvOp::GetData: return {kFnGetData, 1, usb, [] { return DrvGetData(block, kMainWindow); }};
    case DrvOp::HwTriggerIndexWrite:
      return {kFnRegister, 1, usb, [] { return DrvWriteHwTriggerTable(S_HW_TRIGGER{}, kMainWindow); }};
    case DrvOp::HwTriggerDataWrite:
      // The same call as for the index write, but failing at the second register request, so the
      // index request has to succeed first.
      return {kFnRegister, 2, usb, [] { return DrvWriteHwTriggerTable(S_HW_TRIGGER{}, kMainWindow); }};
    case DrvOp::Stop: return {kFnStop, 1, usb, [] { return DrvStop(kMainWindow); }};
    case DrvOp::GetAlarmOutput: {
      return {kFnGetAlarmOutput, 1, usb, [] {
                uint32_t state = 0;
                return DrvGetAlarmOutput(&state, kMainWindow);
              }};
    }
    case DrvOp::SetAlarmOutput: return {kFnSetAlarmOutput, 1, usb, [] { return DrvSetAlarmOutput(true); }};
    case DrvOp::GetVersions: return {kFnGetVersions, 1, usb, [] { return DrvGetVersions(versions); }};
  }
  // An operation without a case gets an empty call, and invoking that throws
  // std::bad_function_call, so a new DrvOp in the label table needs a case above.
  return {};
}

// Runs each label row with each non-zero status in both phases. Each round opens a new failing
// adapter, performs the one operation, and compares the box and the recorded error with what the
// shared tables expect.
TEST(EmulatedDriverFaults, EveryOperationStatusAndPhaseShowsItsTextAndLabel) {
  vx::test::OwnerRecordingHost host;
  SetHost(&host);
  const auto mapped = vx::test::MappedTexts();
  std::size_t cases = 0;
  for (const LabelRow& row : vx::test::kLabels) {
    const OpCall op = CallFor(row.op);
    for (uint32_t status : vx::test::kStatuses) {
      if (status == 0) continue;  // a status the driver always sets on failure
      for (DevicePhase phase : {C, I}) {
        SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(row.op) << " status " << std::hex << status
                                        << " phase " << static_cast<int>(phase));
        // The device name has to go with the variant, since the driver is opened under a different
        // name for USB and for PCI.
        DrvOpen(std::make_unique<FailingAdapter>(op.variant, op.function, status, phase, op.failAt),
                op.variant == AdapterVariant::Usb ? "velmoran-usb" : "velmoran");
        // The host keeps the boxes of earlier cases, so the check is for exactly one more than
        // before, and the newest is the one examined.
        const std::size_t before = host.Boxes().size();
        // Only this pairing of operation and status counts as a warning: the call then returns
        // true although the request failed, and the box changes caption and icon.
        const bool warning = row.op == DrvOp::Init && status == kDrvStatusCom20022;
        EXPECT_EQ(op.call(), warning);
        const auto boxes = host.Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().text, vx::test::ExpectedText(mapped, row, status, phase));
        EXPECT_EQ(boxes.back().caption, warning ? "Warning" : "Error");
        EXPECT_EQ(boxes.back().icon, warning ? BoxIcon::Warning : BoxIcon::Error);
        EXPECT_EQ(LastDriverError().code, vx::test::ExpectedLabel(row, status, phase));
        DrvClose();
        ++cases;
      }
    }
  }
  // 18 operations by 13 non-zero statuses by 2 phases make 468 cases. The fixed product catches a
  // row or status that drops out of the shared tables, which the loops alone would pass over
  // silently.
  EXPECT_EQ(cases, 18u * 13u * 2u);
  // The host is a local object, so it is unregistered before it goes out of scope.
  SetHost(nullptr);
}

}  // namespace
}  // namespace vx::emu
