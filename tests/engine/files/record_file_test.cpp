// Record file: golden bytes, write-then-read, block search on hostile files,
// reorganize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/recording_host.h"
#include "core/run_state.h"
#include "files/record_file.h"
#include "network/status_indicators.h"
#include "support/temp_folder.h"

using namespace vx;
using vx::test::ReadAll;
using vx::test::TempFolder;
using vx::test::WriteAll;

namespace {

using Bytes = std::vector<uint8_t>;

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::string& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }

// The caller must keep from + n within the vector; there is no range check.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Resets the global state that a trailer is built from and read back into. Tests call it between
// writing and reading, so that whatever they find afterwards came from the file. The memset wipes
// whole entries, names and formats included, which is why the fixture keeps a copy.
void ClearTables() {
  std::memset(g_StatGlobal, 0, sizeof g_StatGlobal);
  std::memset(g_StatNode, 0, sizeof g_StatNode);
  PublishNodeStates(NodeTable{});
  FreeReplayPoints();
}

// The values differ enough to reveal swapped fields, and some go to the edge: node 255 has a
// description of the full eight characters, and the start time consists of the four 16-bit words
// 1, 2, 3, 4.
RecordHeaderSource KnownHeader() {
  RecordHeaderSource s;
  s.fpgaVersion = 0x0110;
  s.driverVersion = 0x0203;
  // This is wider than a byte: the header keeps the low byte 0xFF, which the reader then turns
  // into 0.
  s.fpgaAccessMode = 0x1FF;
  s.comAccessMode = 1;
  s.hwSerial = 0x12345678;
  s.hwVersion = 7;
  s.osVersion = 16;
  s.ittAlwaysOn = 1;
  s.pacDataOn = 1;
  s.extTimeoutIndex = 3;
  s.bitRateIndex = 2;
  s.networkType = 1;
  s.pageSizeIndex = 2;
  s.startTime = 0x0001000200030004ull;
  s.nodeMap = DefaultNodeMap();
  SetNodeDescription(s.nodeMap[7], "Pump\xE4");
  SetNodeDescription(s.nodeMap[255], "ABCDEFGH");
  return s;
}

// Filler for the body of a recording: n words of four bytes, so WrapWords(3) is 12 bytes long.
Bytes WrapWords(std::size_t n) {
  Bytes out;
  for (std::size_t i = 0; i < n; ++i) out.insert(out.end(), {ELEM_TIME_WRAP, 0, 0, 0});
  return out;
}

// The code under test works on global tables, so the fixture saves them, clears them for the test
// and puts them back. The copy has to be taken before ClearTables, which would otherwise leave
// only zeros to save.
class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(&host_);
    g_ConnectState.store(RUN_IDLE);
    g_Parameters = S_PARAMETERS{};
    g_GlobalNodeMap.Set(DefaultNodeMap());
    // The tables (their names and formats too) are restored for the tests
    // that run after these in the same process.
    savedGlobal_.assign(std::begin(g_StatGlobal), std::end(g_StatGlobal));
    // The two-dimensional node table is copied as one flat run; its size divided by the entry size
    // gives the number of entries over all nodes.
    savedNodes_.assign(&g_StatNode[0][0], &g_StatNode[0][0] + sizeof g_StatNode / sizeof(S_STAT_ENTRY));
    ClearTables();
  }
  void TearDown() override {
    // Clearing first also drops published node states and replay points, which the two copies
    // below do not cover.
    ClearTables();
    std::copy(savedGlobal_.begin(), savedGlobal_.end(), std::begin(g_StatGlobal));
    std::copy(savedNodes_.begin(), savedNodes_.end(), &g_StatNode[0][0]);
    SetHost(nullptr);
  }
  std::vector<S_STAT_ENTRY> savedGlobal_, savedNodes_;

  // Writes a whole recording: header, node list, body, trailer, end time.
  void WriteRecording(const std::string& path, const Bytes& body, uint64_t endTime) {
    File f = Open(path, "wb");
    ASSERT_TRUE(f);
    // This table feeds only the node list behind the header. The trailer takes the published node
    // states, the statistics tables and the replay points, so a test must fill those before it
    // calls this helper.
    NodeTable live{};
    live[3].State = 3;
    ASSERT_TRUE(WriteRecordFileHeader(f.get(), KnownHeader()));
    ASSERT_TRUE(WriteNodeList(f.get(), live));
    if (!body.empty()) {
      ASSERT_EQ(std::fwrite(body.data(), 1, body.size(), f.get()), body.size());
    }
    const auto points = ReplayPointsSnapshot();
    ASSERT_TRUE(WriteTrailer(f.get(), NodeStatesSnapshot(), points));
    ASSERT_TRUE(WriteEndTime(f.get(), endTime));
  }

  RecordingHost host_;
  TempFolder dir_;
};

}  // namespace

TEST_F(RecordFileTest, HeaderBytesAreGolden) {
  const Bytes h = BuildRecordFileHeader(KnownHeader());
  // 18 item words make 72 bytes, and 256 nodes with three words each make 3,072; together 3,144.
  ASSERT_EQ(h.size(), 3144u);
  // Each word is a code byte, an item number and a 16-bit value, low byte first. The serial
  // 0x12345678 is split into its high half in item 0x20 (34 12) and its low half in item 0x21 (78
  // 56). Item 0x11 packs two indexes into one byte: time-out 3 and bit rate 2 give 0x32. In the
  // same way item 0x09 holds page size 2 and network type 1 as 0x21.
  const Bytes start = {
      0xF0, 0x00, 0x02, 0x05, 0xF0, 0x03, 0x00, 0x00, 0xF0, 0x01, 0x10, 0x01, 0xF0, 0x02, 0x03, 0x02,
      0xF0, 0x04, 0xFF, 0x00, 0xF0, 0x20, 0x34, 0x12, 0xF0, 0x21, 0x78, 0x56,  // items 0, 3, 1, 2, 4, 0x20, 0x21
      0xF1, 0x00, 0x01, 0x00, 0xF1, 0x01, 0x02, 0x00, 0xF1, 0x02, 0x03, 0x00, 0xF1, 0x03, 0x04, 0x00,
      0xF0, 0x10, 0x05, 0x00, 0xF0, 0x11, 0x32, 0x00, 0xF0, 0x08, 0x01, 0x00, 0xF0, 0x05, 0x07, 0x00,
      0xF0, 0x06, 0x10, 0x00, 0xF0, 0x07, 0x01, 0x00, 0xF0, 0x09, 0x21, 0x00};
  EXPECT_EQ(Slice(h, 0, 72), start);
  // Node 0 "0"; node 7 "Pump\xE4" as (a0, a2, a1), (a3, a5, a4), (a6, a8, a7).
  EXPECT_EQ(Slice(h, 72, 12), (Bytes{0xF3, '0', 0, 0, 0xF3, 0, 0, 0, 0xF3, 0, 0, 0}));
  EXPECT_EQ(Slice(h, 72 + 7 * 12, 12), (Bytes{0xF3, 'P', 'm', 'u', 0xF3, 'p', 0, 0xE4, 0xF3, 0, 0, 0}));
  // The last slot starts at 72 + 255 * 12 = 3,132 and ends exactly at 3,144, the end of the
  // header.
  EXPECT_EQ(Slice(h, 72 + 255 * 12, 12), (Bytes{0xF3, 'A', 'C', 'B', 0xF3, 'D', 'F', 'E', 0xF3, 'G', 0, 'H'}));
}

TEST_F(RecordFileTest, TrailerBlocksAreGolden) {
  g_StatGlobal[5].Value = 0x0807060504030201ull;
  g_StatGlobal[5].Mark = 2;
  // Four data words carry the entry number 5, the eight value bytes from the lowest up, and the
  // mark 2. The end word counts the start word and the data words, here 1 + 4 = 5.
  EXPECT_EQ(BuildStatBlock(BLOCK_GLOBAL_STATS, 0, g_StatGlobal),
            (Bytes{0xFA, 1, 0, 0, 0xFB, 5, 1, 2, 0xFB, 3, 4, 5, 0xFB, 6, 7, 8, 0xFB, 2, 0, 0, 0xFC, 5, 0, 0}));
  // A table without counts gives no block at all, whereas an empty list of replay points still
  // gives a start and an end word.
  EXPECT_TRUE(BuildStatBlock(BLOCK_NODE_STATS, 4, g_StatNode[4]).empty());
  EXPECT_EQ(BuildReplayPointBlock({}), (Bytes{0xFA, 2, 0, 0, 0xFC, 1, 0, 0}));

  NodeTable nodes{};
  nodes[1].LastState = 0x0203;
  const Bytes info = BuildNodeInfoBlock(nodes);
  // A start word, one data word for each of nodes 1 to 255, and an end word. Node 0 has no entry,
  // so the first data word holds the 0x0203 of node 1.
  ASSERT_EQ(info.size(), 257u * 4);
  EXPECT_EQ(Slice(info, 0, 8), (Bytes{0xFA, 4, 0, 0, 0xFB, 3, 2, 0}));
  EXPECT_EQ(Slice(info, 256 * 4, 4), (Bytes{0xFC, 0, 1, 0}));  // 256 words from start to last data word
  // The time goes out with its highest 16 bits first, although each 16-bit value has its low byte
  // first.
  EXPECT_EQ(BuildTimeWords(META_END_TIME_0, 0x0001000200030004ull),
            (Bytes{0xF1, 4, 1, 0, 0xF1, 5, 2, 0, 0xF1, 6, 3, 0, 0xF1, 7, 4, 0}));
}

TEST_F(RecordFileTest, ARecordingOfEmptyBlocksStoppedIs5224Bytes) {
  const std::string path = dir_.File("empty.qar");
  WriteRecording(path, {}, 0);
  // 3,144 for the header, 1,024 for the node list, 4 for the stop word, 1,028 for the node info, 8
  // for the empty replay block and 16 for the end time. The cleared statistics add nothing.
  EXPECT_EQ(ReadAll(path).size(), 5224u);
}

TEST_F(RecordFileTest, AWrittenRecordingReadsBackWhole) {
  const std::string path = dir_.File("round.qar");
  g_StatGlobal[29].Value = 0x0102030405060708ull;  // FPGA-ERROR
  g_StatGlobal[13].Value = 10;                     // ITT
  g_StatGlobal[13].Mark = 3;
  // A count for each node makes the writer produce all 256 node blocks, so the read has to work
  // through the whole series.
  for (int n = 0; n < 256; ++n) g_StatNode[n][0].Value = 1000u + static_cast<unsigned>(n);
  g_StatNode[9][45].Value = 45;  // TRANSMISSION ABORT (RX)
  NodeTable nodes{};
  nodes[1].LastState = 3;
  nodes[254].LastState = 2;
  PublishNodeStates(nodes);
  S_REPLAY_POINT p1{};
  p1.Time = 0x0001000200030004ull + 1'200'000'001;
  // 4168 is 3,144 + 1,024, the first body byte behind header and node list; the second point lies
  // one word further on.
  p1.FilePos = 4168;
  p1.ActiveNodes[0] = 0x0A;
  S_REPLAY_POINT p2 = p1;
  p2.Time += 1'200'000'001;
  p2.FilePos = 4172;
  p2.ActiveNodes[31] = 0x80;
  AddReplayPoint(p1);
  AddReplayPoint(p2);
  WriteRecording(path, WrapWords(3), 0x0001000200030004ull + 5'000'000'000ull);

  // The tables still hold what was just written. Without this the checks below would pass even if
  // nothing were read.
  ClearTables();
  File f = Open(path, "rb");
  S_FILE_INFO info{};
  ASSERT_TRUE(ReadRecordFileHeader(f.get(), info));
  EXPECT_EQ(info.VersionMajor, 5);
  EXPECT_EQ(info.VersionMinor, 2);
  EXPECT_EQ(info.FpgaVersion, 0x0110);
  EXPECT_EQ(info.DriverVersion, 0x0203);
  EXPECT_EQ(info.FpgaAccess, 0);  // 0xFF is above 2
  EXPECT_EQ(info.ComAccess, 1);
  EXPECT_EQ(info.Serial, 0x12345678u);
  EXPECT_EQ(info.HardwareVersion, 7);
  EXPECT_EQ(info.OsCode, 16u);
  EXPECT_EQ(info.PluginIfVersion, 1);
  EXPECT_EQ(info.IttAlwaysOn, 1u);
  EXPECT_EQ(info.IttFirstNodeAlwaysOn, 0u);
  EXPECT_EQ(info.PacDataOn, 1u);
  EXPECT_EQ(info.CaptureFlagsPresent, 1u);
  EXPECT_EQ(info.BitRatePresent, 1u);
  EXPECT_EQ(info.BitRateIndex, 2u);
  EXPECT_EQ(info.ExtTimeoutIndex, 3u);
  EXPECT_EQ(info.NetworkType, 1u);
  EXPECT_EQ(info.PageSizeIndex, 2u);
  EXPECT_EQ(info.NetworkPresent, 1u);
  EXPECT_EQ(info.StartTime, 0x0001000200030004ull);
  EXPECT_EQ(info.EndTime, 0x0001000200030004ull + 5'000'000'000ull);
  EXPECT_EQ(info.Valid, 1u);
  // Opening a file also moves the global time base to the start time of the recording.
  EXPECT_EQ(g_TimeBase.load(), info.StartTime);
  const NodeMapTable map = g_FileNodeMap.Get();
  EXPECT_EQ(NodeDescriptionText(map[7]), "Pump\xE4");
  EXPECT_EQ(NodeDescriptionText(map[255]), "ABCDEFGH");

  EXPECT_EQ(g_StatGlobal[29].Value, 0x0102030405060708ull);
  EXPECT_EQ(g_StatGlobal[13].Mark, 3u);
  for (int n = 0; n < 256; ++n) EXPECT_EQ(g_StatNode[n][0].Value, 1000u + static_cast<unsigned>(n)) << n;
  EXPECT_EQ(g_StatNode[9][45].Value, 45u);
  // The indicator is not set by this test: it follows from counter 29 being nonzero in the trailer
  // just read.
  EXPECT_EQ(g_bFpgaErrorSeen.load(), 1u);
  EXPECT_EQ(g_bTimeoutSeen.load(), 0u);
  EXPECT_EQ(g_NetStatus.load(), 2u);

  const auto points = ReplayPointsSnapshot();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].Time, p1.Time);
  EXPECT_EQ(points[0].FilePos, 4168u);
  EXPECT_EQ(points[0].ActiveNodes[0], 0x0A);
  EXPECT_EQ(points[1].ActiveNodes[31], 0x80);
  const NodeTable back = NodeStatesSnapshot();
  // The trailer stores LastState, and reading puts that value into State: node 1 was published
  // with LastState 3.
  EXPECT_EQ(back[1].State, 3u);
  EXPECT_EQ(back[254].State, 2u);
  EXPECT_EQ(back[2].State, 0u);
}

TEST_F(RecordFileTest, AFileWithoutTrailerOrEndTimeOpensEmpty) {
  const std::string path = dir_.File("bare.qar");
  Bytes header = BuildRecordFileHeader(KnownHeader());
  WriteAll(path, Cat({header, BuildNodeList(NodeTable{}), WrapWords(10)}));
  // Values left over from an earlier file. Opening one without a trailer must drop the replay
  // points and the indicator, but with no statistics block to read it does not touch the counters.
  g_StatGlobal[0].Value = 7;
  g_bReconSeen.store(1);
  AddReplayPoint(S_REPLAY_POINT{});
  File f = Open(path, "rb");
  S_FILE_INFO info{};
  ASSERT_TRUE(ReadRecordFileHeader(f.get(), info));
  EXPECT_EQ(info.EndTime, 0u);
  EXPECT_EQ(ReplayPointCount(), 0u);
  EXPECT_EQ(g_bReconSeen.load(), 0u);
  EXPECT_EQ(g_StatGlobal[0].Value, 7u);  // untouched
}

TEST_F(RecordFileTest, HeaderValuesAreCheckedAndStartTimeWordsAdd) {
  // Start time 0, 1, 2, 3; bit-rate index 15 and time-out index 15; OS 17; network 0xFF.
  const Bytes header = {0xF0, 0x00, 0x02, 0x05, 0xF1, 0, 0, 0, 0xF1, 1, 1, 0, 0xF1, 2, 2, 0, 0xF1, 3, 3, 0,
                        0xF0, 0x11, 0xFF, 0x00, 0xF0, 0x06, 17, 0, 0xF0, 0x09, 0xFF, 0, 0xF1, 9, 0, 0};
  const std::string path = dir_.File("odd.qar");
  WriteAll(path, Cat({header, WrapWords(4)}));
  File f = Open(path, "rb");
  S_FILE_INFO info{};
  NodeMapTable map = DefaultNodeMap();
  ASSERT_TRUE(ParseRecordFileHeader(f.get(), info, map));
  // The four words weigh 2^48, 2^32, 2^16 and 1, so 0, 1, 2, 3 give 2^32 + 2 * 2^16 + 3.
  EXPECT_EQ(info.StartTime, (1ull << 32) + 2 * (1ull << 16) + 3);
  // The item is in the file, but index 15 is out of range, so the bit rate is reported as not
  // present instead of as a wrong value.
  EXPECT_EQ(info.BitRatePresent, 0u);
  EXPECT_EQ(info.BitRateIndex, 0u);
  EXPECT_EQ(info.ExtTimeoutIndex, 0u);
  EXPECT_EQ(info.OsCode, 0u);
  EXPECT_EQ(info.NetworkType, 0u);
  EXPECT_EQ(info.PageSizeIndex, 0u);
  EXPECT_EQ(NodeDescriptionText(map[5]), "5");  // no node map in the file
}

TEST_F(RecordFileTest, HostileFilesGiveClearResults) {
  const Bytes header = BuildRecordFileHeader(KnownHeader());
  const Bytes endTime = BuildTimeWords(META_END_TIME_0, 99);
  // A complete file with stop word, node info, replay block and end time. The last 24 bytes are
  // the replay block and the end time, so cutting off 600 also removes the end word of the node
  // info and leaves no whole block.
  Bytes whole = Cat({header, WrapWords(2), Bytes{0xF1, 0x0A, 0, 0}, BuildNodeInfoBlock(NodeTable{}),
                     BuildReplayPointBlock({}), endTime});
  struct Case {
    const char* name;
    Bytes bytes;
    bool headerOk;
  };
  // An end word holds the length of its block in words, which the search uses to step back. Bytes
  // 20 03 00 mean 800 words or 3,200 bytes, but the end word stands at offset 3,144, so the start
  // would lie 56 bytes before the file. A length of zero would not move the search at all. These
  // headers are still valid, so only the block search fails. The cut at 1,000 bytes falls inside
  // the node map, which makes the header itself invalid.
  const Case cases[] = {
      {"ten bytes", Bytes{0xF0, 0, 2, 5, 0xF0, 3, 0, 0, 0xF0, 1}, false},
      {"empty", Bytes{}, false},
      {"other data, no header", Bytes(5000, 0x5A), false},
      {"zeros", Bytes(100, 0), false},
      {"end word claims a huge block", Cat({header, Bytes{0xFC, 0xFF, 0xFF, 0xFF}, endTime}), true},
      {"end word points before the file start", Cat({header, Bytes{0xFC, 0x20, 0x03, 0}, endTime}), true},
      {"end word of zero words", Cat({header, Bytes{0xFC, 0, 0, 0}, endTime}), true},
      {"truncated trailer", Slice(whole, 0, whole.size() - 600), true},
      {"node map cut short", Slice(header, 0, 1000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("hostile.qar");
    WriteAll(path, c.bytes);
    File f = Open(path, "rb");
    S_FILE_INFO info{};
    EXPECT_EQ(ReadRecordFileHeader(f.get(), info), c.headerOk);
    // The search also runs on files whose header was refused, because it must end without a result
    // on those too.
    for (auto kind : {BLOCK_GLOBAL_STATS, BLOCK_REPLAY_POINTS, BLOCK_NODE_STATS, BLOCK_NODE_INFO}) {
      int64_t pos = 0;
      uint32_t word = 0;
      EXPECT_FALSE(FindRecordFileBlock(f.get(), RecordBlockTag(kind), pos, word));
    }
  }
}

TEST_F(RecordFileTest, TheBlockSearchFindsEveryPerNodeBlock) {
  // One count in each node and one in the global table are enough to make 257 statistics blocks;
  // with the replay block that is 258 between the node info and the end of the file.
  for (int n = 0; n < 256; ++n) g_StatNode[n][1].Value = 1;
  g_StatGlobal[0].Value = 1;
  const std::string path = dir_.File("all.qar");
  WriteRecording(path, {}, 1);
  File f = Open(path, "rb");
  int64_t pos = 0;
  uint32_t word = 0;
  ASSERT_TRUE(FindRecordFileBlock(f.get(), RecordBlockTag(BLOCK_NODE_INFO), pos, word));  // behind 258 blocks
  // Header, node list and stop word come first, so the node info starts at 4,172.
  EXPECT_EQ(pos, 3144 + 1024 + 4);
  // The found word is the start word read low byte first: bytes FA 04 00 00 become 0x04FA.
  EXPECT_EQ(word, 0x04FAu);
  ClearTables();
  EXPECT_TRUE(ReadNodeStatBlocks(f.get()));
  for (int n = 0; n < 256; ++n) EXPECT_EQ(g_StatNode[n][1].Value, 1u);
}

TEST_F(RecordFileTest, ReorganizeOfATimedRecordingAddsStopTrailerAndEndTime) {
  const std::string path = dir_.File("timed.qar");
  const Bytes body = Cat({BuildRecordFileHeader(KnownHeader()), BuildNodeList(NodeTable{}), WrapWords(5)});
  // This recording has an end time but neither stop word nor trailer. The old end time 1234 must
  // go, or it would remain in the middle of the new file.
  WriteAll(path, Cat({body, BuildTimeWords(META_END_TIME_0, 1234)}));
  g_StatGlobal[0].Value = 3;
  S_REPLAY_POINT inBody{};
  inBody.FilePos = 4168;
  S_REPLAY_POINT outside{};
  outside.FilePos = 999'999;
  // The body ends at 4,188, so position 4168 lies inside and 999,999 beyond. Only the first point
  // is expected in the result: the third is not written either, although its position is inside.
  const S_REPLAY_POINT points[] = {inBody, outside, inBody};

  const ReorganizeResult r = ReorganizeRecordFile(path, NodeTable{}, points, 5678);
  EXPECT_TRUE(r.opened);
  EXPECT_TRUE(r.done);
  const Bytes after = ReadAll(path);
  // The order matters: stop word, node info, statistics, replay points, end time. Node statistics
  // are missing because those tables are zero.
  const Bytes expected = Cat({body, Bytes{0xF1, 0x0A, 0, 0}, BuildNodeInfoBlock(NodeTable{}),
                              BuildStatBlock(BLOCK_GLOBAL_STATS, 0, g_StatGlobal),
                              BuildReplayPointBlock(std::span(points, 1)), BuildTimeWords(META_END_TIME_0, 5678)});
  EXPECT_EQ(after, expected);
  // The new file is built under the name with an underscore added, and nothing may remain there.
  EXPECT_FALSE(std::filesystem::exists(path + "_"));
}

TEST_F(RecordFileTest, AFailedReorganizeKeepsTheReplayedFile) {
  const std::string path = dir_.File("keep.qar");
  Bytes original = Cat({BuildRecordFileHeader(KnownHeader()), WrapWords(2000), Bytes{0xF1, 0x0A, 0, 0}});
  for (int n = 0; n < 256; ++n) g_StatNode[n][3].Value = 5;  // a long trailer
  WriteAll(path, original);
  {
    // The body fits, the trailer's last writes do not.
    vx::test::FileSizeLimit limit(original.size() + 4096);
    const ReorganizeResult r = ReorganizeRecordFile(path, NodeTable{}, {}, 1);
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.done);
  }
  EXPECT_EQ(ReadAll(path), original);
  EXPECT_FALSE(std::filesystem::exists(path + "_"));

  // A copy that cannot be created: nothing changes either.
  std::filesystem::create_directory(path + "_");
  const ReorganizeResult r = ReorganizeRecordFile(path, NodeTable{}, {}, 1);
  EXPECT_FALSE(r.opened);
  EXPECT_EQ(ReadAll(path), original);
}

TEST_F(RecordFileTest, NodeMapWordsAreCheckedAndReadOnce) {
  const Bytes header = BuildRecordFileHeader(KnownHeader());
  ASSERT_EQ(header.size(), 3144u);
  // The map is the last 3,072 bytes of the header and starts at 72, right behind the item words.
  const std::size_t mapStart = 3144 - 768 * 4;
  const Bytes body = Cat({BuildNodeList(NodeTable{}), WrapWords(3)});
  struct Case {
    const char* name;
    Bytes file;
    bool ok;
    int64_t headerBytes;
  };
  Bytes stopInMap = header;  // a node-map word that is a stop word
  std::copy_n(Bytes{0xF1, 0x0A, 0, 0}.begin(), 4, stopInMap.begin() + mapStart + 4 * 100);
  Bytes lastWordBad = header;
  lastWordBad[3144 - 4] = 0xF1;
  const Bytes secondMap(header.begin() + mapStart, header.end());
  // Once a node map has begun, all 768 of its words must carry the map code, so one foreign word,
  // even the last, refuses the header. A second map is not read: it counts as the start of the
  // body, and the header length stays 3,144. Without a map the header is just the 72 bytes of
  // items.
  const Case cases[] = {
      {"as written", Cat({header, body}), true, 3144},
      {"stop word inside the node map", Cat({stopInMap, body}), false, 0},
      {"last node-map word of another code", Cat({lastWordBad, body}), false, 0},
      {"a second node map ends the header", Cat({header, secondMap, body}), true, 3144},
      {"no node map", Cat({Slice(header, 0, mapStart), body}), true, static_cast<int64_t>(mapStart)},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.File("map.qar");
    WriteAll(path, c.file);
    File f = Open(path, "rb");
    S_FILE_INFO info{};
    NodeMapTable map = DefaultNodeMap();
    // Starting at -1 makes a length that was never filled in stand out from a real one.
    int64_t headerBytes = -1;
    EXPECT_EQ(ParseRecordFileHeader(f.get(), info, map, &headerBytes), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(headerBytes, c.headerBytes) << c.name;
      // Only the two rows with a map read from the file give the stored name; without one, the
      // default text stays.
      EXPECT_EQ(NodeDescriptionText(map[7]), c.headerBytes == 3144 ? "Pump\xE4" : "7") << c.name;
    } else {
      EXPECT_EQ(NodeDescriptionText(map[7]), "7") << c.name;  // a bad map changes nothing
    }
  }
}

TEST_F(RecordFileTest, ReorganizeNeverCutsAHeader) {
  // A node map holding a stop word: refused, the file stays whole.
  Bytes header = BuildRecordFileHeader(KnownHeader());
  // The stop word sits ten words before the end of the header, at offset 3,104. A plain search for
  // the first stop word would take it for the end of the recording and cut the file there.
  std::copy_n(Bytes{0xF1, 0x0A, 0, 0}.begin(), 4, header.begin() + 3144 - 4 * 10);
  const Bytes bad = Cat({header, BuildNodeList(NodeTable{}), WrapWords(3), Bytes{0xF1, 0x0A, 0, 0}});
  const std::string path = dir_.File("bad.qar");
  WriteAll(path, bad);
  const ReorganizeResult r = ReorganizeRecordFile(path, NodeTable{}, {}, 1);
  EXPECT_FALSE(r.done);
  EXPECT_EQ(ReadAll(path), bad);
  EXPECT_FALSE(std::filesystem::exists(path + "_"));

  // A header without node map is copied as it stands; the end is found in the body.
  const Bytes shortHeader = Slice(BuildRecordFileHeader(KnownHeader()), 0, 3144 - 768 * 4);
  const Bytes body = Cat({shortHeader, BuildNodeList(NodeTable{}), WrapWords(3)});
  const std::string plain = dir_.File("plain.qar");
  // The old ending is a stop word and a single end time word, not the usual four. Both lie behind
  // the body and are replaced.
  WriteAll(plain, Cat({body, Bytes{0xF1, 0x0A, 0, 0}, Bytes{0xF1, 4, 0, 0}}));
  ASSERT_TRUE(ReorganizeRecordFile(plain, NodeTable{}, {}, 1).done);
  const Bytes after = ReadAll(plain);
  // The new file must be longer than the body, which also keeps the Slice below within its bounds.
  ASSERT_GT(after.size(), body.size());
  EXPECT_EQ(Slice(after, 0, body.size()), body);
}
