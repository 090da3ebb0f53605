/*
 * Checks how a bit rate answered by the driver is compared with the expected one and when the user
 * is asked about it. A scripted device supplies the answer and a recording host catches the
 * question. The check runs either directly on the test's thread or on its own thread. It shares
 * g_nBitRateCheckState with the rest of the program: 2 while a check is under way, 0 once it is
 * over, on failure as well.
 */
#include <gtest/gtest.h>

#include "acquisition/bitrate_check.h"
#include "core/bit_rate_names.h"
#include "core/run_state.h"
#include "engine/driver/driver_fixture.h"

using namespace vx;
using vx::test::DriverTest;

namespace {

class BitRateCheckTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // Each kind of question has its own switch; all start on so that a missing question comes from
    // the check and not from a silenced warning.
    g_bWarnWrongBitRate = 1;
    g_bWarnSeveralBitRates = 1;
    g_bWarnUnspecifiedBitRate = 1;
    g_nBitRateCheckState = 2;
  }
  // One check with the driver answering the code.
  void Check(uint16_t code, uint32_t expected) {
    // The driver answers with two bytes, low byte first.
    device_->Queue(kFnGetBitRate, Answer({static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8)}));
    // The caller sets 2 before a check starts; the check itself has to bring it back to 0.
    g_nBitRateCheckState = 2;
    BitRateCheckThread(expected);
    EXPECT_EQ(g_nBitRateCheckState.load(), 0u);
  }
  std::vector<HostCall> Questions() const { return host_.CallsOf(HostCall::Kind::Ask); }
};

}  // namespace

TEST(BitRateNames, TenNames) {
  EXPECT_EQ(g_BitRateNames.size(), 10u);
  EXPECT_EQ(BitRateName(0), "10 MBit/s");
  EXPECT_EQ(BitRateName(2), "2.5 MBit/s");
  EXPECT_EQ(BitRateName(9), "19.5 kBit/s");
  // Index 10 is one past the table and gives an empty name instead of reading beyond it.
  EXPECT_EQ(BitRateName(10), "");
}

TEST_F(BitRateCheckTest, QuestionTexts) {
  struct Case {
    uint16_t code;
    uint32_t expected;
    const char* text;  // nullptr: no question
  };
  const Case cases[] = {
      {2, 2, nullptr},
      {kBitRateNone, 2, nullptr},
      {kBitRateSeveral, 2, "Several bit rates detected.View this message furthermore?"},
      {kBitRateUnspecified, 2, "Unspecified bit rate detected.View this message furthermore?"},
      {0, 2, "Wrong bit rate set.\nDetected:  10 MBit/s\nView this message furthermore?"},
      {9, 2, "Wrong bit rate set.\nDetected:  19.5 kBit/s\nView this message furthermore?"},
      // Codes outside the table name no bit rate: unspecified.
      {0x1234, 2, "Unspecified bit rate detected.View this message furthermore?"},
      {0x000A, 2, "Unspecified bit rate detected.View this message furthermore?"},
      {0x0062, 0x62, "Unspecified bit rate detected.View this message furthermore?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto question = BitRateQuestionFor(c.code, c.expected);
    // The last case expects 0x62 and gets 0x62, yet still asks: equal codes count as a match just
    // when the code names a rate.
    ASSERT_EQ(question.has_value(), c.text != nullptr);
    if (question) {
      EXPECT_EQ(question->text, c.text);
    }
  }
}

TEST_F(BitRateCheckTest, EqualRateAsksNothing) {
  Check(2, 2);
  EXPECT_TRUE(Questions().empty());
  EXPECT_EQ(device_->CountOf(kFnGetBitRate), 1u);
}

TEST_F(BitRateCheckTest, QuestionIsAWarningWithYesNo) {
  Check(kBitRateSeveral, 2);
  const auto asked = Questions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Warning");
  // The host call carries the button set in wParam.
  EXPECT_EQ(asked[0].wParam, static_cast<uint32_t>(BoxButtons::YesNo));
  EXPECT_EQ(g_bWarnSeveralBitRates.load(), 1u);  // answered Yes
}

TEST_F(BitRateCheckTest, NoSilencesOnlyThatWarning) {
  host_.QueueAnswer(BoxAnswer::No);
  Check(0, 2);
  EXPECT_EQ(g_bWarnWrongBitRate.load(), 0u);
  // Rate 5 is wrong too, but the No above switched this kind off, so the count stays at 1.
  Check(5, 2);  // silenced
  EXPECT_EQ(Questions().size(), 1u);
  Check(kBitRateUnspecified, 2);
  Check(kBitRateSeveral, 2);
  // One question for the wrong rate, one for the unspecified and one for several: the other two
  // kinds were not silenced.
  EXPECT_EQ(Questions().size(), 3u);
  EXPECT_EQ(g_bWarnUnspecifiedBitRate.load(), 1u);
  EXPECT_EQ(g_bWarnSeveralBitRates.load(), 1u);
}

TEST_F(BitRateCheckTest, FailedRequestReadsAsNoneAndAsksNothing) {
  device_->Queue(kFnGetBitRate, Fail(0xE0050999, DevicePhase::Immediate));
  BitRateCheckThread(2);
  EXPECT_EQ(g_nBitRateCheckState.load(), 0u);
  EXPECT_TRUE(Questions().empty());
  // The driver reports its own failure, without an owner.
  ASSERT_EQ(host_.Boxes().size(), 1u);
  EXPECT_EQ(host_.Boxes()[0].owner, kNoOwner);

  // With the driver closed the request cannot succeed at all, and the state must still return to
  // 0.
  DrvClose();
  g_nBitRateCheckState = 2;
  BitRateCheckThread(2);
  EXPECT_EQ(g_nBitRateCheckState.load(), 0u);
  EXPECT_TRUE(Questions().empty());
}

TEST_F(BitRateCheckTest, ThreadKeepsTheStateUntilTheQuestionIsAnswered) {
  // Low byte first this is 0xF000, a code that names no rate and leads to a question.
  device_->Queue(kFnGetBitRate, Answer({0x00, 0xF0}));
  // Answers are held back before the thread starts, so it is sure to be found waiting in its
  // question.
  host_.HoldAnswers(true);
  ASSERT_TRUE(StartBitRateCheckThread(2));
  ASSERT_TRUE(host_.WaitFor([](const std::vector<HostCall>& calls) {
    for (const auto& c : calls)
      if (c.kind == HostCall::Kind::Ask) return true;
    return false;
  }, 10000));
  EXPECT_EQ(g_nBitRateCheckState.load(), 2u);
  // The answer must be released before the join, which would otherwise wait for a thread stuck in
  // its question.
  host_.HoldAnswers(false);
  JoinBitRateCheckThread();
  EXPECT_EQ(g_nBitRateCheckState.load(), 0u);

  // A second check starts after the first has ended.
  device_->Queue(kFnGetBitRate, Answer({0x02, 0x00}));
  g_nBitRateCheckState = 2;
  ASSERT_TRUE(StartBitRateCheckThread(2));
  JoinBitRateCheckThread();
  EXPECT_EQ(g_nBitRateCheckState.load(), 0u);
  // The second check found the expected rate, so the one question is still that of the first.
  EXPECT_EQ(Questions().size(), 1u);
}
