// A replay of a record file through the data fetch thread: the header sets
// the file information, the time base and the decoding settings; a replay
// that meets the stop word with reorganize set gets a fresh trailer.
#include <gtest/gtest.h>

#include <chrono>

#include "acquisition/data_fetch.h"
#include "acquisition/replay_hooks.h"
#include "acquisition/fetch_run.h"
#include "core/recording_host.h"
#include "core/run_state.h"
#include "files/record_file.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

using namespace vx;
using namespace std::chrono_literals;

namespace {

// Builds record files byte by byte, runs each through the real fetch thread, and checks the
// globals, the host's messages and the file itself once the thread is gone. The byte images are
// joined in order by Cat, so one test can reuse the same leading bytes for the input and for the
// expected result. The fixture resets the shared run state before each test, and its Replay
// returns only after the thread has been joined, unless one of its assertions fails.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class ReplayRecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A thread left over from an earlier test could still be using the globals, so it is joined
    // before they are reset.
    JoinDataFetchThread();
    SetHost(&host_);
    g_Parameters = S_PARAMETERS{};
    g_ReplayPointIndex.store(0);
    FreeReplayPoints();
    g_bReorganizeRecordFile.store(0);
  }
  void TearDown() override {
    g_bReorganizeRecordFile.store(0);
    g_ConnectState.store(RUN_IDLE);
    SetHost(nullptr);
  }
  // The assertions in here leave only this helper when they fail; the calling test carries on with
  // its own checks.
  void Replay(const std::string& path) {
    SetParamText(g_Parameters.SimulationFileName, path);
    // The run state is set by hand because the thread is started directly, without the start code
    // that would set it.
    g_ConnectState.store(RUN_SIMULATION);
    ASSERT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}));
    ASSERT_TRUE(WaitDataFetchFinished(10s));
    JoinDataFetchThread();
  }
  RecordingHost host_;
  vx::test::TempFolder dir_;
};

}  // namespace

TEST_F(ReplayRecordFileTest, TheHeaderStartsTheReplayAndAStopWordReorganizes) {
  RecordHeaderSource src;
  src.startTime = 500 * kTicksPerSecond;
  src.bitRateIndex = 3;
  src.extTimeoutIndex = 2;
  src.ittAlwaysOn = 1;
  src.networkType = 1;
  src.pageSizeIndex = 1;
  src.nodeMap = DefaultNodeMap();
  const std::vector<uint8_t> body = Cat({BuildRecordFileHeader(src), BuildNodeList(NodeTable{}),
                                         std::vector<uint8_t>{ELEM_TIME_WRAP, 0, 0, 0, ELEM_TIME_WRAP, 0, 0, 0}});
  const std::string path = dir_.File("replay.qar");
  // The stop word stays out of body, so that the expected file can be put together from the same
  // pieces further down.
  vx::test::WriteAll(path, Cat({body, std::vector<uint8_t>{0xF1, 0x0A, 0, 0}}));  // a stop word, no trailer
  g_bReorganizeRecordFile.store(1);

  Replay(path);
  const S_FILE_INFO info = g_FileInfo.Get();
  EXPECT_EQ(info.Valid, 1u);
  EXPECT_EQ(info.StartTime, 500 * kTicksPerSecond);
  // Each of the two wrap words moves the time base on by kWrapTicks from the header's start time.
  EXPECT_EQ(g_TimeBase.load(), 500 * kTicksPerSecond + 2 * kWrapTicks);
  const DecodingSettings s = ReplayDecodingSettings();
  EXPECT_EQ(s.bitRateIndex, 3u);
  EXPECT_EQ(s.timeoutIndex, 2u);
  EXPECT_TRUE(s.captureAllItt);
  EXPECT_TRUE(s.circlink);
  EXPECT_EQ(s.pageSize, 128u);
  EXPECT_FALSE(s.pacDataCapture);  // the file's capture flags: captured without packet data
  EXPECT_TRUE(s.bitRatePresent);
  EXPECT_TRUE(host_.ErrorTexts().empty());

  const std::vector<uint8_t> after = vx::test::ReadAll(path);
  // The reorganized file keeps its old bytes, stop word included, and gains the node states, an
  // empty replay point block and the end time.
  const std::vector<uint8_t> expected =
      Cat({body, std::vector<uint8_t>{0xF1, 0x0A, 0, 0}, BuildNodeInfoBlock(NodeStatesSnapshot()),
           BuildReplayPointBlock({}), BuildTimeWords(META_END_TIME_0, g_TimeBase.load())});
  EXPECT_EQ(after, expected);
}

TEST_F(ReplayRecordFileTest, ACorruptHeaderEndsTheReplayWithItsMessage) {
  const std::string path = dir_.File("short.qar");
  // Three bytes are far too few for a header, so the replay ends while reading it.
  vx::test::WriteAll(path, std::vector<uint8_t>{0xF0, 0x00, 0x02});
  Replay(path);
  EXPECT_EQ(host_.ErrorTexts(), std::vector<std::string>{"Simulation file corrupt"});
  // Replay set RUN_SIMULATION, so an idle state here shows that the ending run put it back itself.
  EXPECT_EQ(g_ConnectState.load(), RUN_IDLE);
}

TEST_F(ReplayRecordFileTest, AReplayFileThatIsNoFileIsRefusedAtOnce) {
  // Opening a FIFO for reading normally blocks until a writer comes, and this one has none; the
  // refusal must come without that wait.
  const std::string fifo = dir_.File("fifo.qar");
  ASSERT_TRUE(vx::test::MakeFifo(fifo));
  vx::test::HangGuard guard;
  Replay(fifo);
  EXPECT_EQ(host_.ErrorTexts(), std::vector<std::string>{"Simulationfile not opened"});
  // A directory is refused like the FIFO. The host's messages are not cleared in between, so the
  // list then holds both.
  Replay(dir_.Path().string());
  EXPECT_EQ(host_.ErrorTexts(), (std::vector<std::string>{"Simulationfile not opened", "Simulationfile not opened"}));
}
