// The protocol monitor's re-arm request during a capture: applied by the
// writer at its next store.
#include "engine/decode/decoder_fixture.h"

namespace vx::test {
namespace {

class TriggerRearmTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    S_TRIGGER_SETTINGS& t = g_Parameters.TriggerSettings;
    t.TriggerActive = 1;
    t.TriggerTarget = 1;  // the protocol monitor
    t.PostTrigger = 100;
    t.MultiTrigger = 1;
    ring.AllocatePreTrigger(4);
    run.apeRing = &ring;
  }
  void Store(uint8_t sid) {
    S_APE_ELEMENT e;
    e.Type = APE_TYPE_ITT;
    e.Sid = sid;
    StoreProtocolElement(run, e);
  }
  uint8_t SidAt(uint32_t index) const {
    ApeSlotCopy c;
    EXPECT_TRUE(ring.ReadSlot(index, c));
    return c.element.Sid;
  }
};

TEST_F(TriggerRearmTest, ARearmAfterATriggerFiredArmsAtTheNextStore) {
  for (uint8_t i = 1; i <= 6; ++i) Store(i);  // the pre-trigger buffer wraps
  run.trigger.Occur();                        // a trigger fired
  Store(50);
  ASSERT_EQ(ring.Count(), 5u);                 // the last four kept, then the trigger
  for (uint8_t i = 51; i <= 53; ++i) Store(i);
  ASSERT_EQ(run.trigger.State(), 2u);
  ASSERT_EQ(run.trigger.PostTriggerCount(), 4u);

  ring.RequestTriggerRearm();                  // Start or Clear in the monitor
  EXPECT_TRUE(ring.TriggerRearmPending());
  EXPECT_EQ(run.trigger.State(), 2u);             // nothing changes before the next store

  Store(60);                                   // armed again: kept before a trigger
  EXPECT_FALSE(ring.TriggerRearmPending());
  EXPECT_EQ(run.trigger.State(), 0u);
  EXPECT_EQ(run.trigger.PostTriggerCount(), 0u);
  EXPECT_FALSE(run.trigger.PreTriggerWrapped());
  EXPECT_EQ(ring.PreTriggerIndex(), 1u);
  EXPECT_EQ(ring.Count(), 8u);

  // The next trigger hands over only what was kept since the re-arm.
  run.trigger.Occur();
  Store(70);
  ASSERT_EQ(ring.Count(), 10u);
  EXPECT_EQ(SidAt(8), 60);
  EXPECT_EQ(SidAt(9), 70);
  EXPECT_EQ(run.trigger.PostTriggerCount(), 1u);
}

}  // namespace
}  // namespace vx::test
