// The decoder's outputs of a fetch thread's run: what goes to the adapter is
// told to the run's owner when the adapter refuses it.
#include <gtest/gtest.h>

#include "acquisition/run_outputs.h"
#include "engine/driver/driver_fixture.h"
#include "platform/driver_codes.h"

namespace vx::test {
namespace {

class RunOutputsTest : public DriverTest {};

TEST_F(RunOutputsTest, AnEventMaskTheAdapterRefusesIsToldToTheRunsOwner) {
  for (const OwnerToken owner : {kMainWindow, OwnerToken{0x5EED}}) {
    SCOPED_TRACE(owner);
    const std::size_t before = host_.Boxes().size();
    device_->Queue(kFnSetEventMask, Fail(0xE0050999, DevicePhase::Completion));
    FetchRun run;
    run.owner = owner;
    RunOutputs outputs(run);
    outputs.SetEventMask(0x18);
    const std::vector<ShownBox> boxes = host_.Boxes();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().owner, owner);
  }
}

}  // namespace
}  // namespace vx::test
