// The record file's part of a run on its own, without a decoder or a fetch
// thread: triggered recording to the file takes the trigger state and
// answers with the state the word leaves it in; the decoder keeps that
// answer, and nothing else of the trigger is written here.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/parameters.h"
#include "core/run_state.h"
#include "files/record_file.h"
#include "files/record_to_file.h"
#include "network/node_state.h"
#include "support/temp_folder.h"

using namespace vx;

namespace {

S_RAW_ELEMENT Itt(uint16_t word) { return S_RAW_ELEMENT{ELEM_ITT, 7, word}; }

class RecordRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_Parameters;
    SetDefaultParameters(g_Parameters);
    S_TRIGGER_SETTINGS& t = g_Parameters.TriggerSettings;
    t.TriggerActive = 1;
    t.TriggerTarget = 0;  // the record file
    t.PostTrigger = 2;
    t.MultiTrigger = 0;
    g_RecordTimedRecording = S_TIMED_RECORDING{};
    g_bStopDataFetch.store(0);
    // A recording run whose file is open and has taken its first block.
    rec = RecordRun{};
    BeginRecordRun(rec, true, 3);
    OpenRecordFile(rec, dir_.File("triggered.qar"), "");
    RecordBlock(rec, clock, S_DRV_DATA_BLOCK{});
    ASSERT_TRUE(FileTriggerTargetOpen(rec, true));
  }
  void TearDown() override {
    EndRecordRun(rec);
    g_bStopDataFetch.store(0);
    g_Parameters = saved_;
  }
  uint32_t Word(uint32_t state, uint16_t word, bool online = true) {
    return HandleTriggeredRecordingElement(rec, online, clock, state, Itt(word));
  }

  // The bytes the file took since the last look.
  long Written() {
    const long now = rec.FilePosition();
    const long written = now - position_;
    position_ = now;
    return written;
  }
  // A segment head: its start time and the node list.
  static long SegmentHeadBytes() {
    return static_cast<long>(BuildTimeWords(META_START_TIME_0, 0).size() + BuildNodeList(g_NodeStatesLive).size());
  }

  test::TempFolder dir_;
  RecordRun rec;
  ElementClock clock{1'000};
  long position_ = 0;
  S_PARAMETERS saved_{};  // the settings as the test found them
};

TEST_F(RecordRunTest, ASingleTriggerMovesTheStateItIsGivenThroughTheSegment) {
  Written();
  for (uint16_t w = 1; w <= 4; ++w) EXPECT_EQ(Word(0, w), 0u) << "armed: kept before the trigger";
  EXPECT_EQ(Written(), 0);

  // The segment head and the full ring (its three newest words), then the
  // first post-trigger word.
  EXPECT_EQ(Word(1, 5), 2u);
  EXPECT_EQ(Written(), SegmentHeadBytes() + 4 * 4);
  EXPECT_EQ(g_bStopDataFetch.load(), 0u);

  EXPECT_EQ(Word(2, 6), 0u);  // the last post-trigger word: armed again, the single recording ended
  EXPECT_EQ(Written(), 4);
  EXPECT_EQ(g_bStopDataFetch.load(), 1u);
  EXPECT_FALSE(FileTriggerTargetOpen(rec, true));
  EXPECT_EQ(Word(1, 7), 1u) << "a trigger after the end is left to the caller";
}

TEST_F(RecordRunTest, AFileThatCannotTakeASegmentLeavesTheStateAsGiven) {
  struct Case { const char* what; bool online; bool recording; };
  const Case cases[] = {
      {"a replay", false, true},
      {"a run that does not record", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (!c.recording) BeginRecordRun(rec, false, 0);
    Written();
    for (const uint32_t state : {0u, 1u, 2u}) EXPECT_EQ(Word(state, 9, c.online), state);
    EXPECT_EQ(Written(), 0) << "nothing kept, nothing written";
  }
}

}  // namespace
