// A decoder run fed from word arrays, with recorded outputs and its own ring.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "acquisition/stream_control.h"
#include "acquisition/fetch_run.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/timed_recording.h"
#include "decode/ape_ring.h"
#include "decode/decoder.h"
#include "decode/decoder_outputs.h"
#include "decode/decoder_run.h"
#include "decode/trigger_events.h"
#include "network/node_state.h"
#include "network/node_tables.h"
#include "network/statistics.h"
#include "network/status_indicators.h"

namespace vx::test {

class RecordingOutputs : public IDecoderOutputs {
 public:
  bool WriteLog(const LogRecord& e) override { logs.push_back(e); return true; }
  void Sound(int event) override { sounds.push_back(event); }
  void SendElementToPlugIns(const S_APE_ELEMENT& e) override { plugins.push_back(e); }
  bool PlugInsTakeElements() override { return takeElements; }
  void SendInfoToPlugIns(uint64_t) override { ++infos; }
  void SetEventMask(uint32_t mask) override { masks.push_back(mask); }
  // The run's wrap schedule and meta words, as the fetch thread's outputs take them.
  void TimeWrap() override { HandleTimeWrap(*run); }
  void MetaWord(const S_RAW_ELEMENT& word) override { HandleMetaWord(*run, word); }

  std::vector<LogRecord> LogsOfType(uint32_t type) const {
    std::vector<LogRecord> out;
    for (const auto& e : logs) if (e.Type == type) out.push_back(e);
    return out;
  }

  std::vector<LogRecord> logs;
  std::vector<int> sounds;
  std::vector<S_APE_ELEMENT> plugins;
  std::vector<uint32_t> masks;
  int infos = 0;
  bool takeElements = true;
  FetchRun* run = nullptr;  // the run served (set when it starts)
};

inline S_RAW_ELEMENT W(uint8_t code, uint8_t data = 0, uint16_t word = 0) { return S_RAW_ELEMENT{code, data, word}; }
// The word arrays one after the other.
std::vector<S_RAW_ELEMENT> Cat(std::initializer_list<std::vector<S_RAW_ELEMENT>> parts);

class DecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultParameters(g_Parameters);
    g_Parameters.ApeRecordFilter = 0xFF;
    g_Parameters.ApeRecordMode = 1;
    g_Parameters.TriggerSettings.TriggerActive = 0;
    g_ApeTimedRecordingLive = S_TIMED_RECORDING{};
    g_ConnectState.store(RUN_IDLE);
    g_bApeRecording.store(1);
    g_NetStatus.store(0);
    g_AlarmOutputState.store(0);
    ResetStatistics();
    ClearRunNodeTables();
    run.online = true;
    run.settings = DecodingSettings{};
    run.settings.bitRateIndex = 0;
  }
  // The settings and the alarm output a test set (AlarmOn) go back to the
  // defaults, so the next test in this process starts from them.
  void TearDown() override {
    CopyLiveNodesToPublished();
    SetDefaultParameters(g_Parameters);
    g_AlarmOutputState.store(0);
  }
  // A table case starts over: settings, ring and outputs as new, the next
  // Feed starts a fresh run.
  void Restart() {
    SetUp();
    ring.Clear();
    out = RecordingOutputs{};
    started = false;
  }

  // The alarm output asked for this alarm event only: the run's alarm is
  // requested when the decoder raises it.
  void AlarmOn(int event) {
    S_ALARM_SETTINGS& a = g_Parameters.AlarmSettings;
    a.AlarmActive = 1;
    for (auto& e : a.AlarmEvents) e = 0;
    a.AlarmEvents[event] = 1;
    g_AlarmOutputState.store(2);
  }
  // Whether an alarm was requested since the last look (the request is taken).
  bool TakeAlarmRequest() { return run.alarm.TakeRequest(); }

  // Starts the run (settings as set by the test) and feeds the words.
  void Feed(const std::vector<S_RAW_ELEMENT>& words) {
    if (!started) {
      run.apeRing = &ring;
      out.run = &run;
      run.outputs = &out;
      DecoderStartRun(run);
      started = true;
    }
    for (const auto& w : words) {
      DecodeElement(run, w);
      WritePendingLogEntry(run);
    }
  }
  // The ring's elements, oldest first.
  std::vector<ApeSlotCopy> Ring() const {
    std::vector<ApeSlotCopy> v;
    const uint32_t first = ring.Wrapped() ? ring.OldestIndex() : 0;
    for (uint32_t i = 0; i < ring.Count(); ++i) {
      ApeSlotCopy c;
      if (ring.ReadSlot((first + i) % ring.Capacity(), c)) v.push_back(c);
    }
    return v;
  }

  FetchRun run;
  ApeRing ring{1000};
  RecordingOutputs out;
  bool started = false;
};

// A PAC start, header and data words for a short packet of the given bytes,
// with its checksum (or a wrong one).
std::vector<S_RAW_ELEMENT> ShortPac(uint8_t sid, uint8_t did, const std::vector<uint8_t>& data,
                                    bool goodCrc = true, uint32_t pageSize = 256);

}  // namespace vx::test
