// Whole-engine replay against recorded golden outputs: record files of the
// emulator's default network and of a heavy scenario are replayed through
// the data fetch thread (decoder, ring, statistics, node states, log,
// detectors, reorganize), and digests of what the replay leaves behind (log
// file bytes, statistics values, node states, ring contents, the reorganized
// record file) are compared with the values the decoder gave when they were
// recorded. Any change to the decode path must leave them unchanged.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "acquisition/data_fetch.h"
#include "acquisition/stream_control.h"
#include "acquisition/fetch_run.h"
#include "core/parameters.h"
#include "core/recording_host.h"
#include "core/replay_points.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "emulator/network_model.h"
#include "emulator/scenario.h"
#include "files/log_store.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "network/node_state.h"
#include "network/stat_entry.h"
#include "support/temp_folder.h"

using namespace vx;
using namespace std::chrono_literals;

namespace {

// FNV-1a, 64 bits.
class Digest {
 public:
  // XORs each byte in and then multiplies, so the order of the bytes counts but their split over
  // calls does not: adding "ab" and then "c" gives the same value as adding "abc". A call with n =
  // 0 changes nothing, so a length that matters has to be added as a value of its own.
  void Add(const void* data, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h_ ^= p[i];
      h_ *= 0x100000001B3ull;
    }
  }
  // Hashes the value's own bytes at the width of its type, so widening a digested field from 16 to
  // 32 bits changes the digest even when the number stays the same. The assertion keeps out
  // structs, whose padding bytes could differ from run to run.
  template <typename T>
  void Add(T v) {
    static_assert(std::is_integral_v<T>);
    Add(&v, sizeof v);
  }
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 0xCBF29CE484222325ull;
};

// A pacing clock that never sleeps: a pause only moves its time on.
std::atomic<uint64_t> g_fakeMs{1'000'000};
uint64_t FakeNowMs() { return g_fakeMs.load(); }
// Time moves only here: after a pause of 250 ms the clock reads 1,000,250 instead of 1,000,000,
// and no real time has been spent.
void FakeSleepMs(uint64_t ms) { g_fakeMs.fetch_add(ms); }
constexpr PacingClock kNeverSleeps{&FakeNowMs, &FakeSleepMs};

// Writes a record file of about the given size of the scenario's stream
// (every token pass, first-node words and packet data captured).
void WriteRecording(const std::string& path, const emu::Scenario& scenario, std::size_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  emu::CaptureSettings capture;
  capture.itt = true;
  capture.firstNode = true;
  capture.pacData = true;
  capture.extenderBox = scenario.extenderBox;
  capture.bitRateIndex = scenario.bitRateIndex;
  emu::NetworkModel network(scenario, capture);

  RecordHeaderSource src;
  src.bitRateIndex = static_cast<uint32_t>(scenario.bitRateIndex);
  src.ittAlwaysOn = 1;
  src.ittFirstNodeAlwaysOn = 1;
  src.pacDataOn = 1;
  // A constant instead of the current time: the end time below is derived from it, and the digests
  // can repeat only if the written file is the same in every run.
  src.startTime = 1'700'000'000ull * kTicksPerSecond;
  src.nodeMap = DefaultNodeMap();
  WriteRecordFileHeader(f, src);
  WriteNodeList(f, NodeTable{});

  std::vector<emu::Word> words(1 << 14);
  std::vector<uint8_t> chunk;
  std::size_t written = 0;
  uint64_t wraps = 0;
  // The size is checked between chunks only, so the file overshoots by up to one chunk. A full
  // chunk is 16,384 words of 4 bytes, or 65,536 bytes; for 1,500,000 bytes, 23 full chunks give
  // 1,507,328 bytes of stream.
  while (written < bytes) {
    const std::size_t n = network.Take(UINT64_MAX, words);
    chunk.resize(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
      chunk[4 * i] = words[i].code;
      chunk[4 * i + 1] = words[i].data;
      // The 16-bit word goes out low byte first whatever the host's byte order: 0x1234 is stored
      // as 34 12.
      chunk[4 * i + 2] = static_cast<uint8_t>(words[i].word);
      chunk[4 * i + 3] = static_cast<uint8_t>(words[i].word >> 8);
      wraps += words[i].code == ELEM_TIME_WRAP;
    }
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    written += chunk.size();
  }
  WriteTrailer(f, NodeTable{}, {});
  // The end time counts whole wraps only; ticks after the last wrap word are left out.
  WriteEndTime(f, src.startTime + wraps * kWrapTicks);
  std::fclose(f);
}

// 10 Mbit/s, many nodes, long packets, every random error often, and a
// timeline of joins, leaves, reconfigurations, silence, lost data and the
// extender box's inputs.
emu::Scenario HeavyScenario() {
  // This text is part of the golden input: an edit that changes the traffic also means recording
  // the heavy test's digests again.
  const char* text = R"(bitrate 0
seed 7
nodes 1 2 3 5 8 13 21 34 55 89 144 200 233 254 255
packets 70
broadcast 15
nak 12
length 1 253
long 8
error crc 4000
error alertburst 3000
error itt-did 3000
error fbe-did 3000
error unknown 2000
error ack-timeout 3000
error nak-timeout 3000
extender 1
at 40 leave 8
at 90 join 8
at 120 recon
at 150 datalost
at 180 extin 1
at 200 extin 2
at 230 silence 30
at 300 join 77
at 340 leave 2
at 380 unknown
at 420 crc
at 470 extin 3
at 520 bitrate-report 2
at 600 leave 255
at 650 join 255
at 700 recon
at 760 silence 5
)";
  emu::ScenarioParse parsed = emu::ParseScenario(text);
  // A parse error fails the test with the parser's message; the default scenario then only gives
  // the function something to return.
  EXPECT_TRUE(parsed.scenario.has_value()) << parsed.error;
  return parsed.scenario.value_or(emu::DefaultScenario());
}

// The tests fill this by position, so the order of the fields must match their lists of numbers.
// The two plain counts help tell a changed amount of output from changed content.
struct ReplayDigests {
  uint64_t log = 0;
  uint64_t statistics = 0;
  uint64_t nodes = 0;
  uint64_t ring = 0;
  uint64_t recordFile = 0;
  uint32_t ringCount = 0;
  uint64_t logBytes = 0;
};

// A file that cannot be opened gives the same empty result as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

uint64_t FileDigest(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  Digest d;
  d.Add(bytes.data(), bytes.size());
  d.Add(static_cast<uint64_t>(bytes.size()));
  return d.Value();
}

// Takes the fields one by one, which leaves out padding and the row's Name, so renaming a
// statistic does not disturb the digest.
void AddStatRow(Digest& d, const S_STAT_ENTRY& e) {
  d.Add(e.Value);
  d.Add(e.Snapshot);
  d.Add(e.ResetTime);
  d.Add(e.ResetFlag);
  d.Add(e.Mark);
}

// Reads the engine's globals as well as the two files, so it must run after the fetch thread is
// joined and the log closed, and before TearDown destroys the ring.
ReplayDigests DigestOutputs(const std::string& logPath, const std::string& recordPath) {
  ReplayDigests r;
  r.log = FileDigest(logPath);
  r.logBytes = ReadFile(logPath).size();
  r.recordFile = FileDigest(recordPath);

  Digest stats;
  for (const S_STAT_ENTRY& e : g_StatGlobal) AddStatRow(stats, e);
  for (const auto& node : g_StatNode)
    for (const S_STAT_ENTRY& e : node) AddStatRow(stats, e);
  stats.Add(g_TimeBase.load());
  r.statistics = stats.Value();

  Digest nodes;
  for (const S_NODE_STATE& s : NodeStatesSnapshot()) {
    nodes.Add(s.State);
    nodes.Add(s.LastState);
    nodes.Add(s.Error);
  }
  r.nodes = nodes.Value();

  Digest ring;
  const ApeRing* apeRing = TheApeRing();
  r.ringCount = apeRing ? apeRing->Count() : 0;
  if (apeRing) {
    auto copy = std::make_unique<ApeSlotCopy>();
    for (uint32_t i = 0; i < apeRing->Count(); ++i) {
      // Walks from the oldest element to the newest across the ring's end: with a capacity of
      // 100,000 and the oldest at 99,998, i = 3 reads slot 1. The index itself is not digested,
      // only the elements in their order.
      const uint32_t index = (apeRing->OldestIndex() + i) % apeRing->Capacity();
      if (!apeRing->ReadSlot(index, *copy)) {
        // A slot that cannot be read leaves a marker byte, so it shows in the digest instead of
        // being passed over silently.
        ring.Add(uint8_t{0xEE});
        continue;
      }
      const S_APE_ELEMENT& e = copy->element;
      ring.Add(e.Time());
      ring.Add(e.Type);
      ring.Add(e.wFlags);
      ring.Add(e.Sid);
      ring.Add(e.Did);
      ring.Add(e.Length);
      ring.Add(e.Stored);
      ring.Add(e.Crc);
      ring.Add(e.Tries);
      // Stored is digested as it stands above; the cap only keeps the read within the packet
      // buffer. Other element types add no data bytes.
      const std::size_t held = std::min<std::size_t>(e.Stored, kPacDataBufferSize);
      if (e.Type == APE_TYPE_PAC) ring.Add(copy->data.data(), held);
    }
  }
  r.ring = ring.Value();
  return r;
}

class ReplayGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fetch thread left from an earlier test must be finished before the settings and replay
    // points it may use are reset.
    JoinDataFetchThread();
    SetHost(&host_);
    SetDefaultParameters(g_Parameters);
    g_ReplayPointIndex.store(0);
    FreeReplayPoints();
    SetPacingClock(&kNeverSleeps);
  }
  void TearDown() override {
    g_bReorganizeRecordFile.store(0);
    g_bApeRecording.store(0);
    g_ConnectState.store(RUN_IDLE);
    g_Log.Close();
    DestroyApeRing();
    SetPacingClock(nullptr);
    SetDefaultParameters(g_Parameters);
    SetHost(nullptr);
  }

  // Writes the recording, replays it into fresh stores and digests the result. The record file is
  // both input and output, since the reorganize step writes its trailer again.
  ReplayDigests Replay(const emu::Scenario& scenario) {
    const std::string record = dir_.File("replay.qar");
    const std::string log = dir_.File("replay.log");
    WriteRecording(record, scenario, 1'500'000);

    SetParamText(g_Parameters.SimulationFileName, record);
    SetParamText(g_Parameters.LogFileName, log);
    g_Parameters.LogActive = 1;
    g_Parameters.LogClasses = 0xF;
    g_Parameters.LogClearOnConnect = 1;
    g_Parameters.RealtimeReplay = 0;
    g_Parameters.ApeRecordMode = 1;       // ring mode
    g_Parameters.ApeRecordFilter = 0xFF;  // every element class
    DestroyApeRing();
    EXPECT_TRUE(CreateApeRing(100'000));
    g_bApeRecording.store(1);
    g_bReorganizeRecordFile.store(1);  // the trailer is written again: node states and replay points

    g_ConnectState.store(RUN_SIMULATION);
    // The run's choices are taken from the settings at this call, so the parameters above must
    // already be set.
    EXPECT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}));
    EXPECT_TRUE(WaitDataFetchFinished(120s));
    // Joined before the log is closed and the outputs are read, so that nothing is still writing
    // to them.
    JoinDataFetchThread();
    g_Log.Close();
    return DigestOutputs(log, record);
  }

  RecordingHost host_;
  vx::test::TempFolder dir_;
};

// Uses EXPECT throughout, so one run reports every output that differs, with the new digest in
// hex.
void ExpectDigests(const ReplayDigests& got, const ReplayDigests& want) {
  EXPECT_EQ(got.log, want.log) << std::hex << "log 0x" << got.log;
  EXPECT_EQ(got.statistics, want.statistics) << std::hex << "statistics 0x" << got.statistics;
  EXPECT_EQ(got.nodes, want.nodes) << std::hex << "nodes 0x" << got.nodes;
  EXPECT_EQ(got.ring, want.ring) << std::hex << "ring 0x" << got.ring;
  EXPECT_EQ(got.recordFile, want.recordFile) << std::hex << "record file 0x" << got.recordFile;
  EXPECT_EQ(got.ringCount, want.ringCount);
  EXPECT_EQ(got.logBytes, want.logBytes);
}

}  // namespace

TEST_F(ReplayGoldenTest, TheDefaultNetworkReplaysToItsRecordedOutputs) {
  const ReplayDigests got = Replay(emu::DefaultScenario());
  // The last two numbers are the ring's element count and the log's size in bytes; 81,330 elements
  // stay below the 100,000 asked for.
  ExpectDigests(got, ReplayDigests{0x2c5a9ac53af902f3, 0x97b4326415b7ca2a, 0x56baaeb1d6f933c5, 0xafa6e189af914329,
                                   0x2f8a5cf37489b991, 81330, 528});
  EXPECT_TRUE(host_.ErrorTexts().empty());
}

TEST_F(ReplayGoldenTest, AHeavyScenarioReplaysToItsRecordedOutputs) {
  const ReplayDigests got = Replay(HeavyScenario());
  ExpectDigests(got, ReplayDigests{0x1dea5a888a789174, 0xccbe27b4566708db, 0x9582d1044abea886, 0x13e7b14d5ab9589a,
                                   0x8b3f64e8caf094b6, 36885, 7824});
  EXPECT_TRUE(host_.ErrorTexts().empty());
}
