// Recording to file by the data fetch thread, online, from scripted blocks:
// plain, triggered and timed recording, a full disk, and a disk that is slow
// to take the data or fails at a sync.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "acquisition/data_fetch.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "decode/trigger_events.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "support/scripted_source.h"
#include "support/special_files.h"

using namespace vx;
using namespace std::chrono_literals;

// The engine tests are linked with fdatasync wrapped: every call is counted
// by descriptor kind, then made.
extern "C" int __real_fdatasync(int fd);
namespace {
std::atomic<int> g_dataSyncsOfFiles{0};

// A test can hold syncs of files (a slow disk) until it lets them go, or
// make them fail (a disk error).
std::mutex g_syncGateMutex;
std::condition_variable g_syncGate;
bool g_holdSyncs = false;
int g_syncsHeld = 0;
std::atomic<bool> g_failSyncs{false};

}  // namespace

extern "C" int __wrap_fdatasync(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return __real_fdatasync(fd);
  g_dataSyncsOfFiles.fetch_add(1);
  {
    std::unique_lock lock(g_syncGateMutex);
    ++g_syncsHeld;
    g_syncGate.wait(lock, [] { return !g_holdSyncs; });
    --g_syncsHeld;
  }
  if (g_failSyncs.load()) {
    errno = EIO;
    return -1;
  }
  return __real_fdatasync(fd);
}

namespace {

using Bytes = std::vector<uint8_t>;

S_RAW_ELEMENT W(uint8_t code, uint8_t data = 0, uint16_t word = 0) { return S_RAW_ELEMENT{code, data, word}; }

S_DRV_DATA_BLOCK Block(const std::vector<S_RAW_ELEMENT>& words) {
  S_DRV_DATA_BLOCK b;
  for (std::size_t i = 0; i < words.size() && i < kBlockWords; ++i) WriteRawElement(&b.Payload[4 * i], words[i]);
  b.Length = static_cast<uint16_t>(4 * std::min(words.size(), kBlockWords));
  return b;
}
S_DRV_DATA_BLOCK WrapBlock(std::size_t wraps) { return Block(std::vector<S_RAW_ELEMENT>(wraps, W(ELEM_TIME_WRAP))); }

using test::ScriptedSource;

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

constexpr uint64_t kStart = 1'000 * kTicksPerSecond;

// One stored element: type, receiver and time (the sender of a token pass
// depends on the words before it, which a segment does not carry).
using ElementKey = std::tuple<uint16_t, uint8_t, uint64_t>;
std::vector<ElementKey> RingElements() {
  std::vector<ElementKey> out;
  ApeRing* ring = TheApeRing();
  for (uint32_t i = 0; i < ring->Count(); ++i) {
    ApeSlotCopy c;
    if (ring->ReadSlot(i, c)) out.emplace_back(c.element.Type, c.element.Did, c.element.Time());
  }
  return out;
}

class RecordToFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    JoinDataFetchThread();
    SetDefaultParameters(g_Parameters);
    g_Parameters.LogActive = 0;
    g_Parameters.ApeRecordFilter = 0xFF;  // the monitor keeps every element class
    g_Parameters.RecordAutoName = 0;
    g_Parameters.TriggerSettings.TriggerActive = 0;
    char pattern[] = "/tmp/vx_record_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/run.qar";
    std::snprintf(g_Parameters.RecordFileName, sizeof g_Parameters.RecordFileName, "%s", path_.c_str());
    std::snprintf(g_Parameters.SimulationFileName, sizeof g_Parameters.SimulationFileName, "%s", path_.c_str());
    g_RecordTimedRecording = S_TIMED_RECORDING{};
    g_RecordTimedRecording.TimedState = 1;
    g_ReplayPointIndex.store(0);
    g_bReorganizeRecordFile.store(0);
    g_bStopDataFetch.store(0);
    g_nBitRateCheckState.store(0);
    g_TimeBase.store(kStart);
    CreateApeRing(10'000);
    g_bApeRecording.store(1);
    g_ApeTimedRecordingLive = S_TIMED_RECORDING{};
    g_bTriggerOccurred.store(0);
    SetHost(&host_);
  }
  void TearDown() override {
    RequestDataFetchStop();
    WaitDataFetchFinished(5s);
    JoinDataFetchThread();
    SetHost(nullptr);
    DestroyApeRing();
    g_ConnectState.store(RUN_IDLE);
    std::filesystem::remove_all(dir_);
  }

  // An online run that records, to the end of a finite source (or, endless,
  // until stopped after some blocks).
  void RecordRun(ScriptedSource& source, bool endless = false) {
    g_ConnectState.store(RUN_ONLINE);
    S_DATA_FETCH_PARAM param{RunChoicesFromSettings()};
    param.Choices.recordToFile = true;
    ASSERT_TRUE(StartDataFetch(param, &source));
    if (endless) {
      ASSERT_TRUE(host_.WaitFor([&](const auto&) { return source.Fetches() > 20; }, 5000));
      RequestDataFetchStop();
    }
    ASSERT_TRUE(WaitDataFetchFinished(10s));
    JoinDataFetchThread();
  }
  // Replays the record file to its end with the monitor's ring recording.
  void Replay() {
    TheApeRing()->Clear();
    g_bApeRecording.store(1);
    g_ConnectState.store(RUN_SIMULATION);
    ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}));
    ASSERT_TRUE(WaitDataFetchFinished(10s));
    JoinDataFetchThread();
  }
  Bytes Header(uint64_t start) const {
    return BuildRecordFileHeader(RecordHeaderFromSettings(g_Parameters, start, g_GlobalNodeMap.Get(), g_AdapterIdentity.Get()));
  }
  S_TRIGGER_SETTINGS& Trigger() { return g_Parameters.TriggerSettings; }

  RecordingHost host_;
  std::string dir_;
  std::string path_;
};

const Bytes kStopWord{ELEM_META, META_STOP, 0, 0};

}  // namespace

TEST_F(RecordToFileTest, EmptyBlocksGiveHeaderNodeListStopWordAndTrailer) {
  ScriptedSource source(/*endless=*/true);
  RecordRun(source, true);
  const Bytes file = ReadAll(path_);
  const NodeTable nodes{};
  const Bytes expected = Cat({Header(kStart), BuildNodeList(nodes), kStopWord, BuildNodeInfoBlock(nodes),
                              BuildReplayPointBlock({}), BuildTimeWords(META_END_TIME_0, kStart)});
  EXPECT_EQ(file.size(), 5'224u);
  EXPECT_EQ(file, expected);
  EXPECT_TRUE(host_.ErrorTexts().empty());

  std::FILE* f = std::fopen(path_.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  S_FILE_INFO info{};
  NodeMapTable map{};
  EXPECT_TRUE(ParseRecordFileHeader(f, info, map));
  std::fclose(f);
  EXPECT_EQ(info.StartTime, kStart);
  EXPECT_EQ(info.EndTime, kStart);
}

TEST_F(RecordToFileTest, SingleTriggerWritesPreTriggerWordsTheTriggerAndPostTriggerWords) {
  Trigger().TriggerActive = 1;
  Trigger().TriggerTarget = 0;
  Trigger().MultiTrigger = 0;
  Trigger().PreTriggerRecord = 4;
  Trigger().PostTrigger = 3;
  Trigger().TriggerEvents[TRIG_NAK].EventActive = 1;
  const std::vector<S_RAW_ELEMENT> words = {
      W(ELEM_TIME_WRAP), W(ELEM_ITT, 1, 10), W(ELEM_ITT, 2, 20), W(ELEM_ITT, 3, 30), W(ELEM_ITT, 4, 40),
      W(ELEM_ITT, 5, 50), W(ELEM_NAK, 5, 60),  // the trigger, counted 1
      W(ELEM_ITT, 6, 70),                      // 2
      W(ELEM_PAC_START, 6, 80),                // 3: the post-trigger phase ends
      W(ELEM_PAC_HEADER, 9, 0x02FE), W(ELEM_ACK, 9, 90), W(ELEM_NAK, 9, 100), W(ELEM_ITT, 7, 110)};
  ScriptedSource source;
  source.Add(Block(words));
  source.Add(WrapBlock(5));  // never fetched: the single trigger ends the run after its block
  RecordRun(source);
  EXPECT_EQ(source.Fetches(), 1u);

  const Bytes file = ReadAll(path_);
  Bytes ring;
  for (int i : {2, 3, 4, 5}) {  // the last four words before the trigger, oldest first
    ring.resize(ring.size() + 4);
    WriteRawElement(&ring[ring.size() - 4], words[i]);
  }
  Bytes post;
  for (int i : {6, 7, 8}) {
    post.resize(post.size() + 4);
    WriteRawElement(&post[post.size() - 4], words[i]);
  }
  // The ring's start time is the time base before its oldest word (after the wrap).
  const Bytes segment = Cat({BuildTimeWords(META_START_TIME_0, kStart + kWrapTicks), BuildNodeList(NodeTable{}), ring, post});
  const Bytes head = Cat({Header(kStart), segment, kStopWord});
  ASSERT_GE(file.size(), head.size());
  EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(g_bTriggerOccurred.load(), 1u);
}

TEST_F(RecordToFileTest, MultipleTriggersGiveSegmentsThatReplayWithTheirTimes) {
  Trigger().TriggerActive = 1;
  Trigger().TriggerTarget = 0;
  Trigger().MultiTrigger = 1;
  Trigger().PreTriggerRecord = 3;
  Trigger().PostTrigger = 2;
  Trigger().TriggerEvents[TRIG_RECON].EventActive = 1;
  ScriptedSource source;
  // First segment: its ring starts with a wrap word.
  source.Add(Block({W(ELEM_TIME_WRAP), W(ELEM_ITT, 1, 100), W(ELEM_ITT, 2, 200), W(ELEM_RECON, 0, 300),
                    W(ELEM_ITT, 3, 400), W(ELEM_ITT, 4, 500)}));
  source.Add(WrapBlock(40));
  // Second segment: a ring that has wrapped over wrap words.
  source.Add(Block({W(ELEM_ITT, 5, 100), W(ELEM_TIME_WRAP), W(ELEM_ITT, 6, 200), W(ELEM_TIME_WRAP),
                    W(ELEM_ITT, 7, 300), W(ELEM_ITT, 8, 400), W(ELEM_RECON, 0, 500), W(ELEM_ITT, 9, 600),
                    W(ELEM_ITT, 10, 700)}));
  source.Add(WrapBlock(3));
  RecordRun(source);
  const std::vector<ElementKey> original = RingElements();

  // Segment heads: the first ring began with the wrap word, so its start time
  // is the time base before that wrap; the second ring (wrap, ITT 7, ITT 8)
  // has had wrap words pushed out of it.
  const Bytes file = ReadAll(path_);
  const std::size_t firstHead = 3'144;
  const std::size_t secondHead = firstHead + 16 + 1'024 + 3 * 4 + 2 * 4;
  ASSERT_GT(file.size(), secondHead + 16);
  const auto at = [&](std::size_t pos) { return Bytes(file.begin() + static_cast<long>(pos), file.begin() + static_cast<long>(pos + 16)); };
  EXPECT_EQ(at(firstHead), BuildTimeWords(META_START_TIME_0, kStart));
  EXPECT_EQ(at(secondHead), BuildTimeWords(META_START_TIME_0, kStart + 42 * kWrapTicks));

  // Replayed, every element comes back with the time it had when captured.
  Replay();
  const std::vector<ElementKey> replayed = RingElements();
  EXPECT_GE(replayed.size(), 7u);
  for (const ElementKey& e : replayed) {
    EXPECT_NE(std::find(original.begin(), original.end(), e), original.end())
        << "type " << std::get<0>(e) << " did " << int(std::get<1>(e)) << " at " << std::get<2>(e);
  }
}

TEST_F(RecordToFileTest, TimedWindowWritesOnlyInsideItWithEndTimeAndNoTrailer) {
  // From 1,001 s to 1,002 s; each block holds 256 wraps (about 0.84 s). The
  // end the window makes goes to the disk as every other end does: a disk
  // that fails that sync is told.
  const struct {
    const char* name;
    bool failingDisk;
    std::vector<std::string> errors;
  } cases[] = {{"the end synced", false, {}}, {"the disk fails the sync", true, {"Write error! Disk full?"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.Clear();
    std::filesystem::remove(path_);  // never recorded over the file chosen for replay
    g_TimeBase.store(kStart);
    g_RecordTimedRecording = S_TIMED_RECORDING{};
    g_RecordTimedRecording.TimedActive = 1;
    g_RecordTimedRecording.TimedFromEnabled = 1;
    g_RecordTimedRecording.TimedToEnabled = 1;
    g_RecordTimedRecording.TimedFromTime = 1'001;
    g_RecordTimedRecording.TimedToTime = 1'002;
    ScriptedSource source;
    for (int i = 0; i < 6; ++i) source.Add(WrapBlock(256));
    const int before = g_dataSyncsOfFiles.load();
    g_failSyncs.store(c.failingDisk);
    RecordRun(source);
    g_failSyncs.store(false);
    EXPECT_EQ(g_dataSyncsOfFiles.load() - before, 1);  // no flush within six blocks: the end's sync alone
    EXPECT_EQ(host_.ErrorTexts(), c.errors);

    const uint64_t opened = kStart + 512 * kWrapTicks;   // the third block starts at 1,001.68 s
    const uint64_t closed = kStart + 1024 * kWrapTicks;  // the fifth at 1,003.36 s
    const S_DRV_DATA_BLOCK wraps = WrapBlock(256);
    const Bytes body(wraps.Payload.begin(), wraps.Payload.begin() + wraps.Length);
    const Bytes expected = Cat({Header(opened), BuildNodeList(NodeTable{}), body, body,
                                BuildTimeWords(META_END_TIME_0, closed)});
    EXPECT_EQ(ReadAll(path_), expected);
    EXPECT_EQ(g_RecordTimedRecording.TimedActive, 0u);
    EXPECT_EQ(g_RecordTimedRecording.TimedState, 4u);
    EXPECT_GE(host_.CountNotices(WindowNotice::Indicator), 2u);
  }
}

TEST_F(RecordToFileTest, AWriteErrorAbortsTheFileWhileCaptureGoesOn) {
  // Full blocks of token passes and one wrap each.
  std::vector<S_RAW_ELEMENT> words;
  for (uint16_t i = 0; i < 255; ++i) words.push_back(W(ELEM_ITT, static_cast<uint8_t>(1 + i % 9), i));
  words.push_back(W(ELEM_TIME_WRAP));
  ScriptedSource source;
  for (int i = 0; i < 40; ++i) source.Add(Block(words));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 10'000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  RecordRun(source);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(host_.ErrorTexts(), std::vector<std::string>{"Write error! Disk full?"});
  EXPECT_EQ(g_TimeBase.load(), kStart + 40 * kWrapTicks);  // every block was decoded
  const Bytes file = ReadAll(path_);
  EXPECT_LE(file.size(), 10'000u);
  EXPECT_GT(file.size(), 3'144u + 1'024u);
  EXPECT_EQ(std::search(file.begin(), file.end(), kStopWord.begin(), kStopWord.end()), file.end());  // no trailer

  // The part written replays.
  host_.Clear();
  Replay();
  EXPECT_TRUE(host_.ErrorTexts().empty());
  EXPECT_GT(g_TimeBase.load(), kStart);
}

TEST_F(RecordToFileTest, EveryHundredBlocksTheDataGoesToTheDisk) {
  ScriptedSource source;
  for (int i = 0; i < 250; ++i) source.Add(WrapBlock(1));
  const int before = g_dataSyncsOfFiles.load();
  // The sync after block 100 has started before block 200 asks for one.
  source.WaitBefore(150, [&] { return g_dataSyncsOfFiles.load() - before >= 1; });
  RecordRun(source);
  EXPECT_TRUE(host_.ErrorTexts().empty());
  EXPECT_EQ(g_dataSyncsOfFiles.load() - before, 3);  // after blocks 100 and 200, and the trailer
  EXPECT_EQ(ReadAll(path_).size() % 4, 0u);
}

// Syncs held while it lives (the disk is slow), let go at its end.
class HeldSyncs {
 public:
  HeldSyncs() {
    std::lock_guard lock(g_syncGateMutex);
    g_holdSyncs = true;
  }
  ~HeldSyncs() { Release(); }
  void Release() {
    {
      std::lock_guard lock(g_syncGateMutex);
      g_holdSyncs = false;
    }
    g_syncGate.notify_all();
  }
  static int Waiting() {
    std::lock_guard lock(g_syncGateMutex);
    return g_syncsHeld;
  }
};

// A capture of the given number of blocks while the sync after block 100
// waits for a slow disk until every block is fetched and decoded; the syncs
// the run made. The file is whole at the end.
int SyncsOfACaptureWhileTheFirstSyncIsHeld(RecordingHost& host, const std::string& path, int blocks) {
  ScriptedSource source;
  for (int i = 0; i < blocks; ++i) source.Add(WrapBlock(1));
  const int before = g_dataSyncsOfFiles.load();
  source.WaitBefore(150, [] { return HeldSyncs::Waiting() >= 1; });
  g_ConnectState.store(RUN_ONLINE);
  S_DATA_FETCH_PARAM param{RunChoicesFromSettings()};
  param.Choices.recordToFile = true;
  {
    HeldSyncs held;
    EXPECT_TRUE(StartDataFetch(param, &source));
    EXPECT_TRUE(host.WaitFor(
        [&](const auto&) {
          return source.Fetches() > std::size_t(blocks) && g_TimeBase.load() == kStart + uint64_t(blocks) * kWrapTicks &&
                 HeldSyncs::Waiting() >= 1;
        },
        10'000));
  }
  EXPECT_TRUE(WaitDataFetchFinished(10s));
  JoinDataFetchThread();
  EXPECT_FALSE(source.WaitTimedOut()) << "no sync was held before block 150";
  EXPECT_TRUE(host.ErrorTexts().empty());
  const Bytes file = ReadAll(path);
  EXPECT_NE(std::search(file.begin(), file.end(), kStopWord.begin(), kStopWord.end()), file.end());
  return g_dataSyncsOfFiles.load() - before;
}

TEST_F(RecordToFileTest, CaptureGoesOnWhileTheDiskIsSlowToTakeTheData) {
  // After blocks 100 and 200, and the trailer.
  EXPECT_EQ(SyncsOfACaptureWhileTheFirstSyncIsHeld(host_, path_, 250), 3);
}

// The syncs asked for while one waits for a slow disk are served by one sync
// after it, not one each: the stop waits for that one only.
TEST_F(RecordToFileTest, SyncsAskedForWhileTheDiskIsSlowAreMerged) {
  // The one held, one for the nine asked for after it (blocks 200 to 1,000), the trailer.
  EXPECT_EQ(SyncsOfACaptureWhileTheFirstSyncIsHeld(host_, path_, 1'050), 3);
}

TEST_F(RecordToFileTest, ADiskErrorAtASyncAbortsTheFileWhileCaptureGoesOn) {
  ScriptedSource source;
  for (int i = 0; i < 250; ++i) source.Add(WrapBlock(1));
  {
    struct FailingSyncs {
      FailingSyncs() { g_failSyncs.store(true); }
      ~FailingSyncs() { g_failSyncs.store(false); }
    } failing;
    RecordRun(source);
  }
  EXPECT_EQ(host_.ErrorTexts(), std::vector<std::string>{"Write error! Disk full?"});
  EXPECT_EQ(g_TimeBase.load(), kStart + 250 * kWrapTicks);  // every block was decoded
  const Bytes file = ReadAll(path_);
  EXPECT_EQ(std::search(file.begin(), file.end(), kStopWord.begin(), kStopWord.end()), file.end());  // no trailer
}

TEST_F(RecordToFileTest, ARecordTargetThatIsNoFileIsRefusedAtOnce) {
  ASSERT_TRUE(vx::test::MakeFifo(path_));
  vx::test::HangGuard guard;
  ScriptedSource source;
  for (int i = 0; i < 3; ++i) source.Add(WrapBlock(1));
  RecordRun(source);
  EXPECT_EQ(host_.ErrorTexts(), std::vector<std::string>{"Record-File not opened"});
  EXPECT_EQ(g_TimeBase.load(), kStart + 3 * kWrapTicks);  // capture went on
  EXPECT_TRUE(std::filesystem::is_fifo(path_));
}
