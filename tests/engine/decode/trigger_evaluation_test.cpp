// Trigger, alarm and sound events raised by the decoder, evaluated by the
// trigger module; the alarm output's switching at block ends.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "core/recording_host.h"
#include "decode/alarm_output.h"
#include "decode/decoder_run.h"
#include "decode/trigger_events.h"
#include "engine/decode/decoder_fixture.h"
#include "files/record_to_file.h"
#include "support/temp_folder.h"

namespace vx::test {

namespace {

std::size_t CountOf(const std::vector<int>& v, int x) { return static_cast<std::size_t>(std::count(v.begin(), v.end(), x)); }

// Words that synchronise the decoder and count past the first five elements.
std::vector<S_RAW_ELEMENT> Preamble() {
  std::vector<S_RAW_ELEMENT> w{W(ELEM_TIME_WRAP, 0, 0)};
  for (uint8_t i = 1; i <= 6; ++i) w.push_back(W(ELEM_ITT, static_cast<uint8_t>(10 + i), static_cast<uint16_t>(i)));
  return w;
}

std::vector<S_RAW_ELEMENT> Cat(std::vector<S_RAW_ELEMENT> a, const std::vector<S_RAW_ELEMENT>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The decoder evaluates its trigger and alarm events itself: every trigger
// that fires plays the trigger sound (which the outputs record) and raises
// the trigger alarm event (the only one the alarm settings ask for here).
class TriggerTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    AlarmOn(ALARM_TRIGGER);
    g_bTriggerOccurred.store(0);
    S_TRIGGER_SETTINGS& t = g_Parameters.TriggerSettings;
    t.TriggerActive = 1;
    t.TriggerTarget = 1;  // the protocol monitor: its gate is open in the fixture
    for (auto& e : t.TriggerEvents) e = S_TRIGGER_EVENT{};
  }
  // A table case: settings as set up, a new run (online or a replay) and
  // no outputs yet.
  void NewRun(bool online) {
    SetUp();
    eval = RecordingOutputs{};
    started = false;
    run = FetchRun();
    run.online = online;
    run.settings.bitRateIndex = 0;
  }
  void TearDown() override {
    EndRecordRun(run.record);
    DecoderTest::TearDown();
  }
  S_TRIGGER_EVENT& Event(int e) { return g_Parameters.TriggerSettings.TriggerEvents[e]; }
  void Run(const std::vector<S_RAW_ELEMENT>& words) {
    if (!started) {
      run.apeRing = &ring;
      eval.run = &run;
      run.outputs = &eval;
      DecoderStartRun(run);
      started = true;
    }
    for (const auto& w : words) {
      DecodeElement(run, w);
      WritePendingLogEntry(run);
    }
  }
  // The record file as the trigger target of an online run asked to record:
  // its file opened (or, refused, not) and its first block taken (a timed
  // recording may still be waiting).
  enum class FileState { Recorded, NotOpened, TimedWaiting };
  void RecordFileTarget(FileState state = FileState::Recorded) {
    g_Parameters.TriggerSettings.TriggerTarget = 0;
    run.online = true;
    g_RecordTimedRecording = S_TIMED_RECORDING{};
    if (state == FileState::TimedWaiting) {
      g_RecordTimedRecording.TimedActive = 1;
      g_RecordTimedRecording.TimedFromEnabled = 1;
      g_RecordTimedRecording.TimedFromTime = int64_t{4'000'000'000};  // far ahead
    }
    BeginRecordRun(run.record, true, 0);
    // A folder is no file to record into.
    OpenRecordFile(run.record, state == FileState::NotOpened ? dir_.Path().string() : dir_.File("target.qar"), "");
    RecordBlock(run.record, run.clock, S_DRV_DATA_BLOCK{});
    ASSERT_EQ(FileTriggerTargetOpen(run.record, true), state == FileState::Recorded);
    g_RecordTimedRecording = S_TIMED_RECORDING{};
  }
  test::TempFolder dir_;
  // The triggers fired since the outputs were new.
  std::size_t Fired() const { return CountOf(eval.sounds, SOUND_TRIGGER); }
  RecordingOutputs eval;
};

}  // namespace

TEST_F(TriggerTest, EachEventFiresAtItsPointAndNotOtherwise) {
  struct Case {
    const char* name;
    int event;
    std::function<void(S_TRIGGER_EVENT&)> setup;
    std::vector<S_RAW_ELEMENT> words;
    std::size_t fires;
  };
  const auto none = [](S_TRIGGER_EVENT&) {};
  const auto did = [](uint8_t n) { return [n](S_TRIGGER_EVENT& e) { e.EventDidSelect[n] = 1; }; };
  const auto timeout = [](S_TRIGGER_EVENT& e) { e.EventTimeout = 1; };
  const auto pac = [](uint32_t idLink, uint8_t sid, uint8_t didNode) {
    return [=](S_TRIGGER_EVENT& e) {
      e.EventIdLink = static_cast<uint16_t>(idLink);
      e.EventSidSelect[sid] = 1;
      e.EventDidSelect[didNode] = 1;
    };
  };
  const auto netIn = std::vector<S_RAW_ELEMENT>{W(ELEM_NODE_INTO_NET, 9, 1), W(ELEM_ITT_FIRST_NODE, 3, 2),
                                                W(ELEM_ITT_FIRST_NODE, 3, 3)};
  const auto netOut = Cat(netIn, {W(ELEM_NODE_OUT_OF_NET, 9, 4), W(ELEM_ITT_FIRST_NODE, 3, 5),
                                  W(ELEM_ITT_FIRST_NODE, 3, 6)});
  const auto goodPac = Cat(Preamble(), ShortPac(1, 2, {1, 2, 3, 4}));
  const auto badPac = Cat(Preamble(), ShortPac(1, 2, {1, 2, 3, 4}, false));
  const std::vector<Case> cases = {
      {"RECON", TRIG_RECON, none, {W(ELEM_RECON, 0, 5)}, 1},
      {"no RECON", TRIG_RECON, none, {W(ELEM_ITT, 3, 5)}, 0},
      {"ALE on an ITT", TRIG_ALERTBURST, none, Cat(Preamble(), {W(ELEM_ALERTBURST, 1, 50), W(ELEM_ITT, 3, 50)}), 1},
      {"burst apart from the ITT", TRIG_ALERTBURST, none,
       Cat(Preamble(), {W(ELEM_ALERTBURST, 1, 50), W(ELEM_ITT, 3, 51)}), 0},
      {"burst in an unknown sequence", TRIG_ALERTBURST, none,
       Cat(Preamble(), {W(ELEM_ALERTBURST, 1, 50), W(ELEM_UNKNOWN_START, 7, 50), W(ELEM_ITT, 3, 60)}), 1},
      {"node in", TRIG_NODE_IN, did(9), netIn, 1},
      {"node in, other node selected", TRIG_NODE_IN, did(8), netIn, 0},
      {"node out", TRIG_NODE_OUT, did(9), netOut, 1},
      {"node out, only in", TRIG_NODE_OUT, did(9), netIn, 0},
      {"extended timeout", TRIG_EXT_TIMEOUT, none,
       {W(ELEM_RECON, 0, 5), W(ELEM_ITT, 4, 10), W(ELEM_ITT, 5, 2010)}, 1},
      {"standard timeout", TRIG_EXT_TIMEOUT, none,
       {W(ELEM_RECON, 0, 5), W(ELEM_ITT, 4, 10), W(ELEM_ITT, 5, 410)}, 0},
      {"unknown", TRIG_UNKNOWN, none, Cat(Preamble(), {W(ELEM_UNKNOWN_START, 7, 50), W(ELEM_ITT, 3, 60)}), 1},
      {"unknown ended by a frame, timeout asked", TRIG_UNKNOWN, timeout,
       Cat(Preamble(), {W(ELEM_UNKNOWN_START, 7, 50), W(ELEM_ITT, 3, 60)}), 0},
      {"unknown ended by its timeout", TRIG_UNKNOWN, timeout,
       Cat(Preamble(), {W(ELEM_UNKNOWN_START, 7, 50), W(ELEM_UNKNOWN_TIMEOUT, 0, 60)}), 1},
      {"ITT timeout", TRIG_ITT_TIMEOUT, did(7), {W(ELEM_ITT, 3, 5), W(ELEM_ITT_TIMEOUT, 7, 6)}, 1},
      {"ITT timeout, other node", TRIG_ITT_TIMEOUT, did(8), {W(ELEM_ITT, 3, 5), W(ELEM_ITT_TIMEOUT, 7, 6)}, 0},
      {"NAK", TRIG_NAK, none, {W(ELEM_ITT, 3, 5), W(ELEM_NAK, 3, 6)}, 1},
      {"NAK, timeout asked", TRIG_NAK, timeout, {W(ELEM_ITT, 3, 5), W(ELEM_NAK, 3, 6)}, 0},
      {"NAK timeout", TRIG_NAK, timeout, {W(ELEM_ITT, 3, 5), W(ELEM_NAK_TIMEOUT, 3, 6)}, 1},
      {"PAC: header and checksum", TRIG_PAC, pac(0, 1, 2), goodPac, 2},
      {"PAC: receiver not selected", TRIG_PAC, pac(0, 1, 5), goodPac, 0},
      {"PAC: either ID", TRIG_PAC, pac(1, 1, 5), goodPac, 2},
      {"PAC: bad link", TRIG_PAC, pac(2, 1, 2), goodPac, 0},
      {"PAC: a packet that is not stored", TRIG_PAC,
       [&](S_TRIGGER_EVENT& e) { pac(0, 1, 2)(e); g_Parameters.ApeRecordFilter = APE_TYPE_ITT; }, goodPac, 0},
      {"PAC: CRC attribute, good packet", TRIG_PAC,
       [&](S_TRIGGER_EVENT& e) { pac(0, 1, 2)(e); e.EventCrcError = 1; }, goodPac, 1},
      {"PAC: CRC attribute, bad packet", TRIG_PAC,
       [&](S_TRIGGER_EVENT& e) { pac(0, 1, 2)(e); e.EventCrcError = 1; }, badPac, 2},
      {"PAC: incomplete", TRIG_PAC,
       [&](S_TRIGGER_EVENT& e) { pac(0, 1, 2)(e); e.EventIncomplete = 1; },
       Cat(Preamble(), {W(ELEM_PAC_START, 1, 50), W(ELEM_PAC_HEADER, 2, 0x02FC), W(ELEM_ITT, 3, 60)}), 2},
      {"PAC: timeout", TRIG_PAC, [&](S_TRIGGER_EVENT& e) { pac(0, 1, 2)(e); e.EventTimeout = 1; },
       Cat(Preamble(), {W(ELEM_PAC_START, 1, 50), W(ELEM_PAC_HEADER, 2, 0x02FC), W(ELEM_PAC_TIMEOUT, 2, 60)}), 1},
      {"FBE", TRIG_FBE, did(7), {W(ELEM_ITT, 3, 5), W(ELEM_FBE, 7, 6)}, 1},
      {"FBE, other node", TRIG_FBE, did(8), {W(ELEM_ITT, 3, 5), W(ELEM_FBE, 7, 6)}, 0},
      {"FBE timeout", TRIG_FBE, [](S_TRIGGER_EVENT& e) { e.EventTimeout = 1; e.EventDidSelect[7] = 1; },
       {W(ELEM_ITT, 3, 5), W(ELEM_FBE, 7, 6), W(ELEM_FBE_TIMEOUT, 3, 7)}, 1},
      {"ACK timeout", TRIG_ACK_TIMEOUT, none, {W(ELEM_ITT, 3, 5), W(ELEM_ACK_TIMEOUT, 3, 6)}, 1},
      {"plain ACK", TRIG_ACK_TIMEOUT, none, {W(ELEM_ITT, 3, 5), W(ELEM_ACK, 3, 6)}, 0},
      {"ITT DID error", TRIG_DID_ERROR, none, {W(ELEM_ITT, 3, 5), W(ELEM_ITT_DID_ERROR, 0, 6), W(ELEM_ITT, 4, 7)}, 1},
      {"no DID error", TRIG_DID_ERROR, none, {W(ELEM_ITT, 3, 5), W(ELEM_ITT, 4, 7)}, 0},
      {"TTL rising edge", TRIG_EXT_TTL, none, {W(ELEM_ITT, 3, 5), W(ELEM_EXTIN_CHANGE, 2, 6), W(ELEM_EXTIN_CHANGE, 3, 7)}, 1},
      {"TTL falling edge only", TRIG_EXT_TTL, none, {W(ELEM_ITT, 3, 5), W(ELEM_EXTIN_CHANGE, 2, 6)}, 0},
      {"opto rising edge", TRIG_EXT_OPTO, none, {W(ELEM_ITT, 3, 5), W(ELEM_EXTIN_CHANGE, 1, 6)}, 1},
      {"opto, falling edge asked", TRIG_EXT_OPTO, [](S_TRIGGER_EVENT& e) { e.EventExtOption = 1; },
       {W(ELEM_ITT, 3, 5), W(ELEM_EXTIN_CHANGE, 1, 6)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun(true);
    Event(c.event).EventActive = 1;
    c.setup(Event(c.event));
    Run(c.words);
    // Every firing plays the trigger sound and raises the trigger alarm event.
    EXPECT_EQ(Fired(), c.fires);
    EXPECT_EQ(TakeAlarmRequest(), c.fires > 0);
    EXPECT_EQ(g_bTriggerOccurred.load(), c.fires > 0 ? 1u : 0u);
    TearDown();
  }
}

TEST_F(TriggerTest, NothingFiresWhenOffOrInactiveOrWithoutTarget) {
  Event(TRIG_RECON).EventActive = 1;
  g_Parameters.TriggerSettings.TriggerActive = 0;
  Run({W(ELEM_RECON, 0, 5)});
  g_Parameters.TriggerSettings.TriggerActive = 1;
  Event(TRIG_RECON).EventActive = 0;
  Run({W(ELEM_RECON, 0, 6)});
  Event(TRIG_RECON).EventActive = 1;
  g_bApeRecording.store(0);  // the monitor's gate closed
  Run({W(ELEM_ITT, 3, 7), W(ELEM_RECON, 0, 8)});
  g_bApeRecording.store(1);
  g_Parameters.TriggerSettings.TriggerTarget = 0;  // the record file of a run that does not record
  Run({W(ELEM_RECON, 0, 9)});
  g_Parameters.TriggerSettings.TriggerTarget = 7;  // no such target
  Run({W(ELEM_RECON, 0, 10)});
  EXPECT_EQ(Fired(), 0u);
  EXPECT_FALSE(TakeAlarmRequest());
  EXPECT_EQ(run.trigger.State(), 0u);
}

TEST_F(TriggerTest, RecordFileTargetWithoutAnOpenFileStillSoundsAndAlarms) {
  struct Step { const char* name; FileState file; bool segment; };
  const Step steps[] = {
      {"\"Record-File not opened\" or a write error", FileState::NotOpened, false},
      {"a timed recording still waiting: nothing is recorded", FileState::TimedWaiting, false},
      {"the file is recorded", FileState::Recorded, true},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    TearDown();
    NewRun(true);
    RecordFileTarget(st.file);
    Event(TRIG_RECON).EventActive = 1;
    Run({W(ELEM_RECON, 0, 5)});
    EXPECT_EQ(Fired(), 1u);
    EXPECT_TRUE(TakeAlarmRequest());
    // Only a file that is recorded takes the trigger's segment.
    EXPECT_EQ(run.trigger.State(), st.segment ? 1u : 0u);
    EXPECT_EQ(g_bTriggerOccurred.load(), st.segment ? 1u : 0u);
  }
}

TEST_F(TriggerTest, MarksGoOnTheElementTheirEventNames) {
  // Event 10 marks the current element, whatever it is.
  Event(TRIG_ACK_TIMEOUT).EventActive = 1;
  Run({W(ELEM_ITT, 3, 5), W(ELEM_ACK_TIMEOUT, 3, 6)});
  ASSERT_EQ(Fired(), 1u);
  EXPECT_EQ(run.decoder->Current().Type, APE_TYPE_ITT);
  EXPECT_NE(run.decoder->Current().wFlags & APE_FLAG_TRIGGER, 0);

  // A PAC start keeps a mark set earlier in its own word: a DID error of a
  // token pass (all ITTs captured) resolved by the PAC start, with nothing
  // pending, marks the element this word builds.
  NewRun(true);
  run.settings.captureAllItt = true;
  Event(TRIG_DID_ERROR).EventActive = 1;
  Run({W(ELEM_RECON, 0, 5), W(ELEM_ITT_DID_ERROR, 0, 6), W(ELEM_PAC_START, 3, 7)});
  ASSERT_EQ(Fired(), 1u);
  EXPECT_EQ(run.decoder->Current().Type, APE_TYPE_PAC);
  EXPECT_EQ(run.decoder->Current().wFlags, APE_FLAG_INCOMPLETE | APE_FLAG_TRIGGER);
  // A mark of a packet discarded at its header does not pass to the next element.
  NewRun(true);
  Event(TRIG_PAC).EventActive = 1;
  Event(TRIG_PAC).EventIdLink = 1;
  Event(TRIG_PAC).EventSidSelect[1] = 1;
  g_Parameters.TriggerSettings.TriggerTarget = 0;
  RecordFileTarget();
  g_Parameters.ApeRecordFilter = APE_TYPE_ITT;  // the packet is not stored
  Run(Cat(Preamble(), {W(ELEM_PAC_START, 1, 50), W(ELEM_PAC_HEADER, 2, 0x02FC), W(ELEM_DATALOST, 0, 51),
                       W(ELEM_ITT, 4, 52)}));
  ASSERT_EQ(Fired(), 1u);
  EXPECT_EQ(run.decoder->Current().Type, APE_TYPE_ITT);
  EXPECT_EQ(run.decoder->Current().wFlags & APE_FLAG_TRIGGER, 0);
  // The packet event at the checksum marks only the packet's own element:
  // not an EXTIN built since its header, nor (once the packet was stored
  // early by the pending element's flush) the element after it.
  struct After { const char* name; std::vector<S_RAW_ELEMENT> between; uint16_t lastStored; };
  const std::vector<S_RAW_ELEMENT> fiveWraps(5, W(ELEM_TIME_WRAP, 0, 0));
  for (const After& a : {After{"an EXTIN", {W(ELEM_EXTIN_CHANGE, 2, 51)}, APE_TYPE_EXTIN},
                         After{"a flush", fiveWraps, APE_TYPE_PAC}}) {
    SCOPED_TRACE(a.name);
    NewRun(true);
    RecordFileTarget();
    Event(TRIG_PAC).EventActive = 1;
    Event(TRIG_PAC).EventSidSelect[1] = 1;
    Event(TRIG_PAC).EventDidSelect[2] = 1;
    const auto pac = ShortPac(1, 2, {1, 2, 3, 4});
    Run(Cat(Cat(Preamble(), {pac[0], pac[1]}), a.between));
    Run({pac[2], pac[3], W(ELEM_ACK, 2, 60)});
    ASSERT_EQ(Fired(), 2u);
    const auto r = Ring();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().element.Type, a.lastStored);
    EXPECT_EQ(r.back().element.wFlags & APE_FLAG_TRIGGER, a.lastStored == APE_TYPE_PAC ? APE_FLAG_TRIGGER : 0);
    EXPECT_EQ(run.decoder->Current().Type, APE_TYPE_ACK);
    EXPECT_EQ(run.decoder->Current().wFlags & APE_FLAG_TRIGGER, 0);
  }
}

TEST_F(TriggerTest, PacEventFiresTwicePerPacketWithOneStateChange) {
  RecordFileTarget();
  Event(TRIG_PAC).EventActive = 1;
  Event(TRIG_PAC).EventSidSelect[1] = 1;
  Event(TRIG_PAC).EventDidSelect[2] = 1;
  Run(Cat(Preamble(), ShortPac(1, 2, {9, 8, 7})));
  EXPECT_EQ(Fired(), 2u);
  EXPECT_EQ(run.trigger.State(), 1u);
  EXPECT_EQ(g_bTriggerOccurred.load(), 1u);
}

TEST_F(TriggerTest, TriggeringElementsCarryTheTriggerMark) {
  Event(TRIG_NAK).EventActive = 1;
  g_Parameters.TriggerSettings.TriggerActive = 1;
  g_Parameters.TriggerSettings.TriggerTarget = 0;  // the ring stores as usual; no monitor trigger
  RecordFileTarget();
  Run({W(ELEM_ITT, 3, 5), W(ELEM_NAK, 3, 6), W(ELEM_ITT, 4, 7)});
  const auto elements = Ring();
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].element.wFlags & APE_FLAG_TRIGGER, 0);
  EXPECT_EQ(elements[1].element.Type, APE_TYPE_NAK);
  EXPECT_NE(elements[1].element.wFlags & APE_FLAG_TRIGGER, 0);
}

TEST_F(TriggerTest, ExternalPreConditions) {
  S_TRIGGER_EVENT& ttl = Event(TRIG_EXT_TTL);
  ttl.EventActive = 1;
  ttl.EventExtOption = 1;  // the falling edge is the active one
  ttl.EventPreCondition = 1;
  Event(TRIG_RECON).EventActive = 1;
  Run({W(ELEM_RECON, 0, 5)});                       // latch 0
  Run({W(ELEM_EXTIN_CHANGE, 2, 6)});                // TTL falls: latch 1, nothing fires
  EXPECT_EQ(Fired(), 0u);
  Run({W(ELEM_RECON, 0, 7)});                       // fires
  Run({W(ELEM_EXTIN_CHANGE, 3, 8)});                // TTL rises: latch 0
  Run({W(ELEM_RECON, 0, 9)});                       // does not fire
  EXPECT_EQ(Fired(), 1u);

  // With both inputs as pre-conditions each latch can be set, and only the
  // TTL latch decides for the other events.
  S_TRIGGER_EVENT& opto = Event(TRIG_EXT_OPTO);
  opto.EventActive = 1;
  opto.EventPreCondition = 1;
  eval.sounds.clear();
  Run({W(ELEM_EXTIN_CHANGE, 1, 10)});               // opto rises: opto latch 1
  EXPECT_TRUE(run.trigger.OptoLatch());
  Run({W(ELEM_RECON, 0, 11)});
  EXPECT_EQ(Fired(), 0u);
  Run({W(ELEM_EXTIN_CHANGE, 2, 12)});               // TTL falls: TTL latch 1; opto falls: opto latch 0
  EXPECT_TRUE(run.trigger.TtlLatch());
  EXPECT_FALSE(run.trigger.OptoLatch());
  Run({W(ELEM_RECON, 0, 13)});
  EXPECT_EQ(Fired(), 1u);
}

TEST_F(TriggerTest, SoundAndAlarmEventsOfTheDecoder) {
  struct Case {
    const char* name;
    std::vector<S_RAW_ELEMENT> words;
    int sound;
    int alarm;  // -1: none expected
  };
  const std::vector<Case> cases = {
      {"RECON", {W(ELEM_RECON, 0, 5)}, SOUND_RECON, ALARM_RECON},
      {"unknown", Cat(Preamble(), {W(ELEM_UNKNOWN_START, 7, 50), W(ELEM_ITT, 3, 60)}), SOUND_UNKNOWN, ALARM_UNKNOWN},
      {"CRC error", Cat(Preamble(), ShortPac(1, 2, {1, 2}, false)), SOUND_CRC_ERROR, ALARM_CRC_ERROR},
      {"ITT DID error", {W(ELEM_ITT, 3, 5), W(ELEM_ITT_DID_ERROR, 0, 6), W(ELEM_ITT, 4, 7)}, SOUND_DID_ERROR,
       ALARM_DID_ERROR},
      {"alert burst in an unknown sequence",
       Cat(Preamble(), {W(ELEM_ALERTBURST, 1, 50), W(ELEM_UNKNOWN_START, 7, 50), W(ELEM_ITT, 3, 60)}),
       SOUND_ALERTBURST, ALARM_ALERTBURST},
      {"FPGA error", {W(ELEM_ITT, 3, 5), W(0x20, 0, 6)}, SOUND_FPGA_ERROR, ALARM_FPGA_ERROR},
      {"extended timeout", {W(ELEM_RECON, 0, 5), W(ELEM_ITT, 4, 10), W(ELEM_ITT, 5, 2010)}, SOUND_EXT_TIMEOUT,
       ALARM_EXT_TIMEOUT},
      {"data lost", {W(ELEM_ITT, 3, 5), W(ELEM_DATALOST, 0, 6)}, SOUND_DATA_LOST, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun(false);
    if (c.alarm >= 0) AlarmOn(c.alarm);
    Run(c.words);
    EXPECT_EQ(CountOf(eval.sounds, c.sound), 1u);
    if (c.alarm >= 0) {
      EXPECT_TRUE(TakeAlarmRequest());
    }
    TearDown();
  }
}

TEST(ClassifyTimeByBitRate, Thresholds) {
  EXPECT_EQ(ClassifyTimeByBitRate(500, 0), 0u);
  EXPECT_EQ(ClassifyTimeByBitRate(1600, 0), 1u);
  EXPECT_EQ(ClassifyTimeByBitRate(1601, 0), 2u);
  EXPECT_EQ(ClassifyTimeByBitRate(6400, 0), 3u);
  EXPECT_EQ(ClassifyTimeByBitRate(6401, 0), 4u);
  EXPECT_EQ(ClassifyTimeByBitRate(1000, 1), 0u);  // doubled at the next bit rate
  EXPECT_EQ(ClassifyTimeByBitRate(6400 << 9, 12), 3u);  // beyond 9 counts as 9
}

// ---------------------------------------------------------------------------
// Alarm events and the alarm output.

class AlarmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultParameters(g_Parameters);
    S_ALARM_SETTINGS& a = g_Parameters.AlarmSettings;
    a.AlarmActive = 1;
    for (auto& e : a.AlarmEvents) e = 1;
    g_AlarmOutputState.store(2);
    g_AlarmOutputActive.store(0);
    g_bAlarmResetRequest.store(0);
    run.clock.SetBase(1'000 * kTicksPerSecond);
    SetHost(&host);
  }
  void TearDown() override {
    SetHost(nullptr);
    g_AlarmOutputActive.store(0);
  }
  // One block of the given wraps and maybe an alarm event, then its end.
  void Block(uint32_t wraps, int alarmEvent = -1) {
    for (uint32_t i = 0; i < wraps; ++i) run.clock.Wrap();
    if (alarmEvent >= 0) RequestAlarmEvent(run, alarmEvent);
    AlarmBlockEnd(run);
  }
  FetchRun run;
  RecordingHost host;
};

TEST_F(AlarmTest, AutomaticResetGoesOffAtTheFirstBlockEndAfterTheDelay) {
  run.alarm.FollowSettings(1, 10);
  Block(0, ALARM_RECON);
  EXPECT_EQ(g_AlarmOutputActive.load(), 1u);
  EXPECT_EQ(host.CountNotices(WindowNotice::Indicator), 1u);
  // 200,000,000 ticks are 3,051.76 wraps; alarms that go on do not move the reset.
  for (int i = 0; i < 3051; ++i) Block(1, ALARM_RECON);
  EXPECT_EQ(g_AlarmOutputActive.load(), 1u);
  Block(1);
  EXPECT_EQ(g_AlarmOutputActive.load(), 0u);
  EXPECT_EQ(host.CountNotices(WindowNotice::Indicator), 2u);
  Block(1, ALARM_UNKNOWN);  // the next alarm switches it on again
  EXPECT_EQ(g_AlarmOutputActive.load(), 1u);
}

TEST_F(AlarmTest, ManualResetKeepsTheOutputOnUntilTheUserResets) {
  run.alarm.FollowSettings(0, 10);
  Block(0, ALARM_RECON);
  Block(100'000);
  EXPECT_EQ(g_AlarmOutputActive.load(), 1u);
  g_bAlarmResetRequest.store(1);
  Block(1);
  EXPECT_EQ(g_AlarmOutputActive.load(), 0u);
  EXPECT_EQ(g_bAlarmResetRequest.load(), 0u);
}

TEST_F(AlarmTest, AlarmEventsNeedTheBoxTheSwitchAndTheEvent) {
  struct Case {
    uint32_t boxState;
    uint32_t active;
    uint32_t eventOn;
    bool on;
  };
  for (const Case c : {Case{2, 1, 1, true}, Case{1, 1, 1, false}, Case{2, 0, 1, false}, Case{2, 1, 0, false}}) {
    g_AlarmOutputActive.store(0);
    g_AlarmOutputState.store(c.boxState);
    g_Parameters.AlarmSettings.AlarmActive = c.active;
    g_Parameters.AlarmSettings.AlarmEvents[ALARM_CRC_ERROR] = c.eventOn;
    Block(1, ALARM_CRC_ERROR);
    EXPECT_EQ(g_AlarmOutputActive.load() != 0, c.on);
  }
  RequestAlarmEvent(run, -1);  // numbers outside the table are ignored
  RequestAlarmEvent(run, kAlarmEventCount);
}

TEST_F(AlarmTest, SoundsPlayTheirFileThroughTheHost) {
  g_Parameters.UseSounds = 1;
  std::snprintf(g_Parameters.SoundTable.Files[SOUND_TRIGGER], 256, "/sounds/trigger; rm -rf x.wav");
  g_Parameters.SoundTable.Files[SOUND_RECON][0] = 0;
  PlayEventSound(SOUND_TRIGGER);
  PlayEventSound(SOUND_RECON);  // no file: silence
  PlayEventSound(99);
  g_Parameters.UseSounds = 0;
  PlayEventSound(SOUND_TRIGGER);
  const auto sounds = host.CallsOf(HostCall::Kind::Sound);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].text, "/sounds/trigger; rm -rf x.wav");  // a path, never a command
}

}  // namespace vx::test
