#include "monitors/protocol_monitor/ape_update_machine.h"

#include <gtest/gtest.h>

#include "ui/monitors/protocol_monitor/ape_test_support.h"
#include "monitors/protocol_monitor/ape_list_model.h"

namespace vx::ui {
namespace {

struct FakeHooks : ApeUpdateHooks {
  int toolbar = 0, refresh2 = 0, refresh3 = 0, slider = 0;
  void UpdateToolBarState() override { ++toolbar; }
  void RefreshView(int mode) override { (mode == 2 ? refresh2 : refresh3)++; }
  void UpdateSliderRange() override { ++slider; }
};

class ApeUpdateMachineTest : public test::ApeParamsFixture {
 protected:
  void Make(ApeRing& ring) {
    model_ = std::make_unique<CApeListModel>(&ring, state_);
    model_->SetPageRowsFunction([] { return 30; });
    machine_ = std::make_unique<ApeUpdateMachine>(*model_, state_, hooks_);
    machine_->SetClock([this] { return now_ += step_; });
  }
  // Runs ticks for ms of fake time.
  void Run(int64_t ms) {
    const int64_t end = now_ + ms;
    while (now_ < end) {
      const int64_t d = machine_->Tick();
      now_ += std::max<int64_t>(d, 1);
    }
  }
  int64_t now_ = 0;
  int64_t step_ = 0;
  ApeMonitorState state_;
  FakeHooks hooks_;
  std::unique_ptr<CApeListModel> model_;
  std::unique_ptr<ApeUpdateMachine> machine_;
};

TEST_F(ApeUpdateMachineTest, EmptyRingIdlesAtHalfSecondCadence) {
  ApeRing ring(100);
  Make(ring);
  EXPECT_EQ(machine_->Tick(), ApeUpdateMachine::kIdleWaitMs);
  EXPECT_EQ(machine_->CurrentState(), ApeUpdateMachine::kIdle);
  g_bApeRecording.store(1);
  now_ += 500;
  machine_->Tick();
  EXPECT_EQ(hooks_.toolbar, 1);  // the recording change is seen once
  now_ += 500;
  machine_->Tick();
  EXPECT_EQ(hooks_.toolbar, 1);
}

TEST_F(ApeUpdateMachineTest, FollowsALiveRingWithEndOfBufferRow) {
  g_Parameters.ApeRecordMode = 0;
  ApeRing ring(1000);
  Make(ring);
  g_bApeRecording.store(1);
  test::StorePacs(ring, 50, 1'000'000, false);
  EXPECT_EQ(machine_->Tick(), ApeUpdateMachine::kNewestWaitMs);  // all but the newest shown at once
  EXPECT_EQ(model_->rowCount(), 49);
  now_ += 200;
  EXPECT_EQ(machine_->Tick(), ApeUpdateMachine::kFastWaitMs);
  EXPECT_EQ(model_->rowCount(), 51);
  EXPECT_TRUE(model_->IsEndOfBufferRow(50));
  test::StorePacs(ring, 30, 2'000'000, false);
  Run(300);
  EXPECT_EQ(model_->rowCount(), 81);
  EXPECT_EQ(*model_->NumberAt(79), 79u);
  EXPECT_TRUE(model_->IsEndOfBufferRow(80));
  g_bApeRecording.store(0);
  const int before = hooks_.toolbar;
  Run(1000);
  EXPECT_GT(hooks_.toolbar, before);
}

TEST_F(ApeUpdateMachineTest, RowWorkPerTickIsBounded) {
  g_Parameters.ApeMaxViewElements = 100'000;
  ApeRing ring(50'000);
  test::StorePacs(ring, 20'000, 1'000'000, false);
  Make(ring);
  step_ = 1;  // every clock read costs a millisecond: 8 reads per tick
  EXPECT_EQ(machine_->Tick(), 0);  // more rows wait: the event loop runs first
  const int first = model_->rowCount();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 20'000);
  EXPECT_EQ(machine_->Tick(), 0);
  EXPECT_GT(model_->rowCount(), first);
}

TEST_F(ApeUpdateMachineTest, TimedRingUpdateRefreshesOncePerInterval) {
  g_Parameters.ApeRecordMode = 1;
  g_Parameters.ApeTimedUpdate = 1;
  g_Parameters.ApeUpdateInterval = 10;
  ApeRing ring(100);
  test::StorePacs(ring, 150);
  g_bApeRecording.store(1);
  Make(ring);
  state_.lastRecording = true;
  machine_->Tick();  // fills the page: 29 rows, then the slow wait
  EXPECT_EQ(model_->rowCount(), 29);
  EXPECT_EQ(machine_->CurrentState(), ApeUpdateMachine::kSlowWait);
  // 20 passes of the slow wait (10 s), plus the one stop at the newest
  // element (200 ms) on the way.
  int64_t at = now_;
  const int64_t t0 = now_;
  while (hooks_.refresh2 == 0 && now_ - t0 < 60'000) {
    at = now_;
    now_ += machine_->Tick();
  }
  EXPECT_EQ(at - t0, 10'000 + ApeUpdateMachine::kNewestWaitMs);
  const int64_t t1 = at;
  while (hooks_.refresh2 == 1 && now_ - t1 < 60'000) {
    at = now_;
    now_ += machine_->Tick();
  }
  EXPECT_EQ(at - t1, 10'000);
}

TEST_F(ApeUpdateMachineTest, RestartShowsTheNewRecordingFromIndexZero) {
  ApeRing ring(100);
  test::StorePacs(ring, 40, 1'000'000, false);
  Make(ring);
  Run(2000);
  EXPECT_EQ(model_->rowCount(), 41);
  // Start: the window resets the ring and asks for a restart.
  model_->ClearList();
  ring.Clear();
  state_.restart = true;
  machine_->Suspend();
  machine_->Wake();
  test::StorePacs(ring, 5, 9'000'000, false);
  Run(2000);
  ASSERT_EQ(model_->rowCount(), 6);
  EXPECT_EQ(*model_->NumberAt(0), 0u);
  EXPECT_EQ(model_->RowAt(0)->index, 0u);
}

TEST_F(ApeUpdateMachineTest, StopRightAfterStartShowsEachElementOnce) {
  ApeRing ring(100);
  Make(ring);
  Run(1000);
  // Start (ring reset, restart asked), elements, and Stop's rebuild before
  // the machine ran: the refill comes on top of the pending restart.
  ring.Clear();
  state_.restart = true;
  test::StorePacs(ring, 50, 1'000'000, false);
  model_->ClearList();
  state_.viewStart = 0;
  state_.refill = true;
  machine_->Suspend();
  machine_->Wake();
  Run(3000);
  ASSERT_EQ(model_->rowCount(), 51);
  EXPECT_EQ(*model_->NumberAt(49), 49u);
}

}  // namespace
}  // namespace vx::ui
