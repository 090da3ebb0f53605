/*
 * Checks how driver failures become message boxes. The first test walks the shared label table
 * across the listed statuses and both phases and compares the composed box with the expected
 * label, text, caption and icon; the second pins two unknown codes as literal text, independent of
 * the table. The last goes through ReportDriverError with a recording host installed, so it also
 * covers the owner, the return value and the remembered last error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <tuple>

#include "driver/driver_errors.h"
#include "engine/driver/driver_error_table.h"
#include "engine/driver/driver_fixture.h"
#include "platform/driver_codes.h"

using namespace vx;
using namespace vx::test;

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
        // Init with the COM20022 status is the one combination that is a warning and counts as
        // success; the other combinations must stay errors.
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
  EXPECT_EQ(ComposeDriverError(DrvOp::GetData, 0xE0050999, C).text, "Unknown Error GFD e0050999");
  EXPECT_EQ(ComposeDriverError(DrvOp::GetData, 0xE0050999, I).text, "Unknown ErrorGFD2 e0050999");
}

TEST(DriverErrorText, ReportKeepsTheLastErrorAndShowsWithoutWaiting) {
  test::OwnerRecordingHost host;
  SetHost(&host);
  EXPECT_FALSE(ReportDriverError(DrvOp::GetData, 0xE0050999, C, kMainWindow));
  // The return value follows countsAsSuccess: false for the error above, true for this warning.
  // Both still show a box.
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
  EXPECT_EQ(last.code, " INIT  e005045f");
  EXPECT_EQ(last.text, "COM20022 failed! Transmit function disabled");
  EXPECT_EQ(last.caption, "Warning");
  SetHost(nullptr);
}
