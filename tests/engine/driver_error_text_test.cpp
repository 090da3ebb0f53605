/*
 * Holds the expected driver error labels and texts as tables in its own unnamed namespace and
 * compares ComposeDriverError with them for every listed operation, status and phase. A
 * combination found in MappedTexts must give that text; any other must give "Unknown Error"
 * followed directly by the label. Caption, icon and success flag depend on a single combination,
 * the Init warning. ReportDriverError is tested with a recording host, which collects the boxes
 * and their owners, and LastDriverError must then return the second of two reports.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <tuple>

#include "driver_errors.h"
#include "engine/driver_fixture.h"
#include "platform/driver_codes.h"

using namespace vx;

namespace {

constexpr DevicePhase C = DevicePhase::Completion;
constexpr DevicePhase I = DevicePhase::Immediate;

// Both formats take the status as an unsigned %x; spaces in them are significant, since the
// comparison is exact.
struct LabelRow {
  DrvOp op;
  const char* completion;
  const char* immediate;
};

// SetSpeed and Stop can be told apart only in the immediate phase, by "ST2" and "OFF2"; on
// completion both give " ST " and the code.
const LabelRow kLabels[] = {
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

// With 18 operations and two phases these 14 values make 504 combinations. 0xE0050999 and 0 are in
// no map entry, so they reach the unknown text for each operation.
const uint32_t kStatuses[] = {
    kDrvStatusNotHighSpeed, kDrvStatusBufSize,  kDrvStatusHwNotFound,    kDrvStatusSram,
    kDrvStatusInvalidSignal, kDrvStatusCfgDone, kDrvStatusNStatus,       kDrvStatusPcmciaSequence,
    kDrvStatus4CMissing,    kDrvStatusFifoEmpty, kDrvStatusCom20022,     kDrvStatusRdyNBsy,
    0xE0050999,             0};

using Key = std::tuple<DrvOp, uint32_t, DevicePhase>;

// Every mapped (operation, status, phase) and its text; everything else is unknown.
std::map<Key, std::string> MappedTexts() {
  std::map<Key, std::string> m;
  const std::string bufsize = "Internal Error (bufsize)";
  for (const LabelRow& row : kLabels) {
    const DrvOp op = row.op;
    // The five operations left out here expect the unknown text for a buffer-size status.
    if (op != DrvOp::GetVersionTuple && op != DrvOp::Init && op != DrvOp::Deinit &&
        op != DrvOp::Reset && op != DrvOp::GetData)
      m[{op, kDrvStatusBufSize, C}] = bufsize;
  }
  m[{DrvOp::GetBusyState, kDrvStatusBufSize, I}] = bufsize;
  const std::string highSpeed = "USB interface is not running in high speed mode.";
  m[{DrvOp::GetBusyState, kDrvStatusNotHighSpeed, C}] = highSpeed;
  m[{DrvOp::GetBusyState, kDrvStatusNotHighSpeed, I}] = highSpeed;
  // There is no completion entry for GetDriverVersion, so the same status is unknown there.
  m[{DrvOp::GetDriverVersion, kDrvStatusNotHighSpeed, I}] = highSpeed;
  m[{DrvOp::GetData, kDrvStatusInvalidSignal, C}] = "Invalid signal input to hardware";
  m[{DrvOp::Init, kDrvStatusHwNotFound, C}] = "Analyzer hardware not found or defective";
  // Both phases share the text for these eight Init statuses.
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

}  // namespace

TEST(DriverErrorText, EveryOperationStatusAndPhase) {
  const auto mapped = MappedTexts();
  for (const LabelRow& row : kLabels) {
    for (uint32_t status : kStatuses) {
      for (DevicePhase phase : {C, I}) {
        SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(row.op) << " status "
                                        << std::hex << status << " phase "
                                        << static_cast<int>(phase));
        char label[64];
        std::snprintf(label, sizeof(label), phase == C ? row.completion : row.immediate, status);
        const DriverErrorBox box = ComposeDriverError(row.op, status, phase);
        EXPECT_EQ(box.label, label);
        // The status alone is not enough: COM20022 on another operation is an unknown error with
        // the error icon.
        const bool warning = row.op == DrvOp::Init && status == kDrvStatusCom20022;
        if (auto it = mapped.find({row.op, status, phase}); it != mapped.end()) {
          EXPECT_EQ(box.text, it->second);
        } else {
          EXPECT_EQ(box.text, std::string("Unknown Error") + label);
        }
        EXPECT_EQ(box.caption, warning ? "Warning" : "Error");
        EXPECT_EQ(box.icon, warning ? BoxIcon::Warning : BoxIcon::Error);
        EXPECT_EQ(box.countsAsSuccess, warning);
      }
    }
  }
}

TEST(DriverErrorText, UnknownCodeOfGetDataByPhase) {
  // The completion label brings its own leading space; the immediate one has none, so its name
  // touches "Error".
  EXPECT_EQ(ComposeDriverError(DrvOp::GetData, 0xE0050999, C).text, "Unknown Error GFD e0050999");
  EXPECT_EQ(ComposeDriverError(DrvOp::GetData, 0xE0050999, I).text, "Unknown ErrorGFD2 e0050999");
}

TEST(DriverErrorText, ReportKeepsTheLastErrorAndShowsWithoutWaiting) {
  test::OwnerRecordingHost host;
  SetHost(&host);
  EXPECT_FALSE(ReportDriverError(DrvOp::GetData, 0xE0050999, C, kMainWindow));
  // A true result means the caller may go on: the box is shown, but the warning counts as success.
  EXPECT_TRUE(ReportDriverError(DrvOp::Init, kDrvStatusCom20022, C, 7));
  const auto boxes = host.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Unknown Error GFD e0050999");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].owner, kMainWindow);
  EXPECT_EQ(boxes[1].caption, "Warning");
  EXPECT_EQ(boxes[1].icon, BoxIcon::Warning);
  EXPECT_EQ(boxes[1].owner, 7u);
  const DriverErrorSnapshot last = LastDriverError();
  // The two spaces come from the format " INIT  %x", and the code is printed in lower-case hex
  // without a prefix.
  EXPECT_EQ(last.code, " INIT  e005045f");
  EXPECT_EQ(last.text, "COM20022 failed! Transmit function disabled");
  EXPECT_EQ(last.caption, "Warning");
  SetHost(nullptr);
}
