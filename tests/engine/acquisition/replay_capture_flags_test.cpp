// End to end, without a desktop: one stretch of traffic written as record
// files the way different captures leave it (with and without packet data,
// with and without the bit-rate item, with and without the node map) and
// replayed through the data fetch thread into the log store and the
// statistics. A file that lacks something the capture did not take gives the
// same log entries and counts as the file that has it.
#include <gtest/gtest.h>

#include <chrono>

#include "acquisition/data_fetch.h"
#include "acquisition/fetch_run.h"
#include "core/recording_host.h"
#include "core/run_state.h"
#include "decode/pac_crc.h"
#include "files/log_store.h"
#include "files/node_map.h"
#include "files/record_file.h"
#include "network/statistics.h"
#include "support/temp_folder.h"

using namespace vx;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kNetworkBitRate = 2;  // 2.5 Mbit/s

void Put(Bytes& out, uint8_t code, uint8_t data, uint16_t word) {
  out.insert(out.end(), {code, data, static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
}

// The adapter's words for some seconds of a small network: token passes,
// free-buffer enquiries, directed and broadcast packets (short and long),
// a packet left unanswered, a RECON that cuts a packet and a bit-rate report.
// Without packet data the data words are missing, nothing else.
Bytes Traffic(bool packetData) {
  Bytes out;
  uint16_t tick = 0;
  auto word = [&](uint8_t code, uint8_t data, uint16_t w) { Put(out, code, data, w); };
  auto at = [&](uint8_t code, uint8_t data) {
    tick = static_cast<uint16_t>(tick + 40);
    word(code, data, tick);
  };
  auto wrap = [&] {
    tick = 0;
    word(ELEM_TIME_WRAP, 0, 0);
  };
  auto packet = [&](uint8_t sid, uint8_t did, uint16_t length, uint8_t seed) {
    Bytes data(length);
    for (uint16_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(seed + i * 7);
    const uint16_t crc = CalcPacCrc(sid, did, length, data, 256);
    at(ELEM_PAC_START, sid);
    Bytes rest;
    if (length <= 253) {
      word(ELEM_PAC_HEADER, did, static_cast<uint16_t>((256 - length) | (data[0] << 8)));
      rest.assign(data.begin() + 1, data.end());
    } else {
      word(ELEM_PAC_HEADER, did, static_cast<uint16_t>((512 - length) << 8));
      rest = data;
    }
    rest.push_back(static_cast<uint8_t>(crc));
    rest.push_back(static_cast<uint8_t>(crc >> 8));
    if (!packetData) return;
    for (std::size_t i = 0; i < rest.size(); i += 3) {
      const uint8_t b1 = i + 1 < rest.size() ? rest[i + 1] : 0;
      const uint8_t b2 = i + 2 < rest.size() ? rest[i + 2] : 0;
      word(ELEM_PAC_DATA, rest[i], static_cast<uint16_t>(b1 | (b2 << 8)));
    }
  };

  wrap();
  word(ELEM_BITRATE, 0, kNetworkBitRate);
  const uint8_t nodes[] = {3, 5, 7, 9};
  for (int round = 0; round < 40; ++round) {
    for (uint8_t n : nodes) {
      at(ELEM_ITT, n);
      if (n == 5) {
        at(ELEM_FBE, 7);
        at(ELEM_ACK, 7);
        packet(5, 7, static_cast<uint16_t>(4 + round % 20), static_cast<uint8_t>(round));
        at(ELEM_ACK, 7);
      } else if (n == 9 && round % 4 == 0) {
        packet(9, 0, 300, static_cast<uint8_t>(round));  // a long broadcast
      } else if (n == 3 && round % 10 == 5) {
        at(ELEM_FBE, 9);
        at(ELEM_ACK, 9);
        packet(3, 9, 12, static_cast<uint8_t>(round));
        at(ELEM_PAC_TIMEOUT, 9);  // never answered
      }
    }
    if (round == 20) {
      at(ELEM_PAC_START, 7);
      at(ELEM_RECON, 0);  // cuts the packet before its header: incomplete, then the RECON
    }
    wrap();
  }
  return out;
}

enum class Lacks { Nothing, PacketData, BitRate, NodeMap };

// A record file of the traffic as a capture with or without each item writes it.
Bytes RecordFile(Lacks lacks) {
  RecordHeaderSource src;
  src.startTime = 1'000 * kTicksPerSecond;
  src.bitRateIndex = kNetworkBitRate;
  src.pacDataOn = lacks == Lacks::PacketData ? 0 : 1;
  src.nodeMap = DefaultNodeMap();
  const Bytes header = BuildRecordFileHeader(src);
  Bytes file;
  for (std::size_t i = 0; i + 4 <= header.size(); i += 4) {
    if (lacks == Lacks::BitRate && header[i] == ELEM_FILE_SETTING && header[i + 1] == ITEM_TIMEOUT_BITRATE) continue;
    if (lacks == Lacks::NodeMap && header[i] == ELEM_EXTENDER_BOX) continue;
    file.insert(file.end(), header.begin() + static_cast<std::ptrdiff_t>(i),
                header.begin() + static_cast<std::ptrdiff_t>(i + 4));
  }
  const Bytes list = BuildNodeList(NodeTable{});
  const Bytes body = Traffic(lacks != Lacks::PacketData);
  file.insert(file.end(), list.begin(), list.end());
  file.insert(file.end(), body.begin(), body.end());
  Put(file, ELEM_META, META_STOP, 0);
  const Bytes end = BuildTimeWords(META_END_TIME_0, 1'002 * kTicksPerSecond);
  file.insert(file.end(), end.begin(), end.end());
  return file;
}

struct Outcome {
  std::vector<std::tuple<uint64_t, uint32_t, uint16_t, uint16_t, uint16_t>> log;
  std::vector<uint64_t> global;
  std::vector<uint64_t> nodes;
};

class ReplayCaptureFlagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    JoinDataFetchThread();
    SetHost(&host_);
    SetDefaultParameters(g_Parameters);
    g_Parameters.RealtimeReplay = 0;
    g_Parameters.LogActive = 1;
    g_Parameters.LogClearOnConnect = 1;
    g_Parameters.LogClasses = 0x000F;
    SetParamText(g_Parameters.LogFileName, dir_.File("replay.qal"));
    g_ReplayPointIndex.store(0);
    g_bReorganizeRecordFile.store(0);
    g_AlarmOutputState.store(0);
  }
  void TearDown() override {
    g_Log.Close();
    g_ConnectState.store(RUN_IDLE);
    SetDefaultParameters(g_Parameters);
    ResetStatistics();
    SetHost(nullptr);
  }

  Outcome Replay(Lacks lacks, const std::string& name) {
    const std::string path = dir_.File(name);
    vx::test::WriteAll(path, RecordFile(lacks));
    SetParamText(g_Parameters.SimulationFileName, path);
    g_ConnectState.store(RUN_SIMULATION);
    Outcome o;
    EXPECT_TRUE(StartDataFetch(S_DATA_FETCH_PARAM{RunChoicesFromSettings()}));
    EXPECT_TRUE(WaitDataFetchFinished(30s));
    JoinDataFetchThread();
    for (uint32_t i = 0; i < g_Log.EntryCount(); ++i) {
      S_LOG_ENTRY e{};
      EXPECT_TRUE(g_Log.ReadEntry(e, i, 0));
      o.log.emplace_back(e.Time, e.Type, e.Param1, e.Param2, e.Param3);
    }
    for (const auto& row : g_StatGlobal) o.global.push_back(StatValue(row));
    for (const auto& node : g_StatNode)
      for (const auto& row : node) o.nodes.push_back(StatValue(row));
    return o;
  }

  static std::size_t CountType(const Outcome& o, uint32_t type) {
    std::size_t n = 0;
    for (const auto& e : o.log) n += std::get<1>(e) == type;
    return n;
  }

  RecordingHost host_;
  vx::test::TempFolder dir_;
};

}  // namespace

TEST_F(ReplayCaptureFlagsTest, FilesWithoutAnItemReplayAsTheCaptureThatHasIt) {
  const Outcome full = Replay(Lacks::Nothing, "full.qar");
  // The traffic as it stands: the cut packet, the unanswered one, no bit-rate complaint.
  EXPECT_EQ(CountType(full, 0x20), 1u);      // "Data Packet incomplete"
  EXPECT_EQ(CountType(full, 0x100), 1u);     // "Reconfiguration"
  EXPECT_EQ(CountType(full, 0x80), 4u);      // the PAC time-outs
  EXPECT_EQ(CountType(full, 0x40), 0u);      // no CRC error
  EXPECT_EQ(CountType(full, 0x40000), 0u);   // no "Other bit rate"
  EXPECT_EQ(StatValue(g_StatGlobal[GS_PAC_LONG]), 10u);
  ASSERT_GT(full.log.size(), 4u);

  struct Case { Lacks lacks; const char* name; };
  for (const Case c : {Case{Lacks::PacketData, "nodata.qar"}, Case{Lacks::BitRate, "nobitrate.qar"},
                       Case{Lacks::NodeMap, "nomap.qar"}}) {
    SCOPED_TRACE(c.name);
    const Outcome o = Replay(c.lacks, c.name);
    EXPECT_EQ(o.log, full.log);
    EXPECT_EQ(o.global, full.global);
    EXPECT_EQ(o.nodes, full.nodes);
  }
  EXPECT_TRUE(host_.ErrorTexts().empty());
}
