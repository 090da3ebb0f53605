// The protocol element ring: the cost of creating a 10,000,000-element ring,
// store speed alone, decoding with a
// 10,000,000-element ring set against a 100,000-element one in the same
// run, and the memory a 10,000,000-element ring takes (measured from the
// process's resident memory and the ring's own count).
//
// Each benchmark prints one line with its figure, its goal and the ratio;
// creating a 10,000,000-element ring prints its time and memory.
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/stream_control.h"
#include "bench/bench_report.h"
#include "acquisition/fetch_run.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/timed_recording.h"
#include "decode/ape_ring.h"
#include "decode/ape_ring_create.h"
#include "decode/decoder_outputs.h"
#include "decode/decoder_run.h"
#include "decode/pac_crc.h"

namespace {

// The thread's CPU time, page faults included: on a shared machine the
// figures then hold however busy the other cores are.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

constexpr uint32_t kSmallRing = 100'000;
constexpr uint32_t kLargeRing = 10'000'000;

// An element mix like a busy network's: token passes, and one exchange in
// three (FBE, ACK, PAC of 1 to 64 bytes, ACK).
struct Mix {
  std::vector<S_APE_ELEMENT> elements;
  std::vector<uint8_t> data = std::vector<uint8_t>(kPacDataBufferSize);
};
const Mix& ElementMix() {
  static const Mix mix = [] {
    Mix m;
    std::mt19937 rng(7);
    for (auto& b : m.data) b = static_cast<uint8_t>(rng());
    while (m.elements.size() < 1'000'000) {
      S_APE_ELEMENT e;
      e.SetTime(m.elements.size() * 200);
      e.Sid = static_cast<uint8_t>(rng());
      e.Did = static_cast<uint8_t>(e.Sid + 1);
      if (rng() % 3 == 0) {
        for (uint16_t type : {APE_TYPE_FBE, APE_TYPE_ACK, APE_TYPE_PAC, APE_TYPE_ACK}) {
          e.Type = type;
          e.Length = type == APE_TYPE_PAC ? static_cast<uint16_t>(1 + rng() % 64) : 0;
          e.Stored = e.Length;
          m.elements.push_back(e);
        }
      }
      e.Type = APE_TYPE_ITT;
      e.Length = e.Stored = 0;
      m.elements.push_back(e);
    }
    return m;
  }();
  return mix;
}

double StoreSeconds(vx::ApeRing& ring, uint64_t elements) {
  const Mix& mix = ElementMix();
  const double t0 = CpuSeconds();
  std::size_t next = 0;
  for (uint64_t i = 0; i < elements; ++i) {
    ring.Store(mix.elements[next], mix.data.data(), true);
    if (++next == mix.elements.size()) next = 0;
  }
  return CpuSeconds() - t0;
}

uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

std::string Line(const char* what, double figure, const char* unit, double goal, bool atMost) {
  char text[200];
  std::snprintf(text, sizeof text, "%s %.2f %s, goal %s %.2f, ratio %.3f", what, figure, unit, atMost ? "<=" : ">=",
                goal, figure / goal);
  return text;
}

// Stores alone: elements a second into a 100,000-element ring (warm).
void RingStore(int iterations) {
  vx::ApeRing ring(kSmallRing);
  StoreSeconds(ring, kSmallRing * 2);
  double seconds = 0;
  uint64_t stores = 0;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    seconds += StoreSeconds(ring, 2'000'000);
    stores += 2'000'000;
  }
  const double perSecond = stores / seconds;
  // Goal: at 100 M words/s (about a third of an element a word) the stores
  // take at most a third of the fetch thread: 100 M stores a second.
  std::printf("%s\n", std::string(Line("ring store", perSecond / 1e6, "M elements/s", 100, false)).c_str());
}
const vx::bench::Register kRingStore(61, "ring store, 100k ring", [] { RingStore(5); });

// Stores alone into a fresh 10,000,000-element ring (its first pass) and a
// warm one, against the 100,000 ring.
void RingStoreLargeVsSmall(int iterations) {
  double small = 0, largeFresh = 0, largeWarm = 0;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    vx::ApeRing s(kSmallRing);
    StoreSeconds(s, kSmallRing);
    small += StoreSeconds(s, kLargeRing);
    auto large = std::make_unique<vx::ApeRing>(kLargeRing);
    largeFresh += StoreSeconds(*large, kLargeRing);
    largeWarm += StoreSeconds(*large, kLargeRing);
  }
  const double ratioFresh = small / largeFresh, ratioWarm = small / largeWarm;
  char text[200];
  std::snprintf(text, sizeof text, "10M ring store speed / 100k ring: fresh %.3f, warm %.3f, goal >= 0.90, ratio %.3f",
                ratioFresh, ratioWarm, std::min(ratioFresh, ratioWarm) / 0.90);
  std::printf("%s\n", std::string(text).c_str());
}
const vx::bench::Register kRingStoreLargeVsSmall(62, "ring store, 10M vs 100k ring", [] { RingStoreLargeVsSmall(3); });

// Decoding a synthetic stream with every element stored: a 10,000,000-element
// ring (fresh, then warm) against a 100,000-element one, timed alternately.
class NullOutputs : public vx::IDecoderOutputs {
 public:
  bool WriteLog(const vx::LogRecord&) override { return true; }
  void Sound(int) override {}
  void SendElementToPlugIns(const S_APE_ELEMENT&) override {}
  void SendInfoToPlugIns(uint64_t) override {}
  void SetEventMask(uint32_t) override {}
  // The run's wrap schedule and meta words, as the fetch thread's outputs take them.
  void TimeWrap() override { vx::HandleTimeWrap(*run); }
  void MetaWord(const S_RAW_ELEMENT& word) override { vx::HandleMetaWord(*run, word); }
  vx::FetchRun* run = nullptr;
};

std::vector<S_RAW_ELEMENT> MakeWords(std::size_t words) {
  std::mt19937 rng(42);
  std::vector<S_RAW_ELEMENT> v;
  const uint8_t nodes[] = {1, 2, 5, 10, 17, 25, 33, 64, 100, 200};
  uint32_t tick = 0;
  auto at = [&](uint8_t code, uint8_t data) {
    tick += 200;
    if (tick >= 65536) {
      tick -= 65536;
      v.push_back({ELEM_TIME_WRAP, 0, 0});
    }
    v.push_back({code, data, static_cast<uint16_t>(tick)});
  };
  while (v.size() < words) {
    for (std::size_t i = 0; i < std::size(nodes); ++i) {
      const uint8_t n = nodes[i], next = nodes[(i + 1) % std::size(nodes)];
      if (i == 0) at(ELEM_ITT_FIRST_NODE, n);
      if (rng() % 3 == 0) {
        at(ELEM_FBE, next);
        at(ELEM_ACK, n);
        const uint16_t len = static_cast<uint16_t>(1 + rng() % 64);
        std::vector<uint8_t> data(len);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        const uint16_t crc = vx::CalcPacCrc(n, next, len, data, 256);
        data.push_back(static_cast<uint8_t>(crc));
        data.push_back(static_cast<uint8_t>(crc >> 8));
        at(ELEM_PAC_START, n);
        v.push_back({ELEM_PAC_HEADER, next, static_cast<uint16_t>((256 - len) | (data[0] << 8))});
        for (std::size_t k = 1; k < data.size(); k += 3) {
          const uint8_t b1 = k + 1 < data.size() ? data[k + 1] : 0, b2 = k + 2 < data.size() ? data[k + 2] : 0;
          v.push_back({ELEM_PAC_DATA, data[k], static_cast<uint16_t>(b1 | (b2 << 8))});
        }
        at(ELEM_ACK, next);
      }
      at(ELEM_ITT, next);
    }
  }
  return v;
}

double DecodeSeconds(vx::ApeRing& ring, const std::vector<S_RAW_ELEMENT>& words) {
  NullOutputs outputs;
  g_bApeRecording.store(1);
  vx::FetchRun run;
  run.online = true;
  run.apeRing = &ring;
  outputs.run = &run;
  run.outputs = &outputs;
  vx::DecoderStartRun(run);
  const double t0 = CpuSeconds();
  for (const auto& w : words) {
    vx::DecodeElement(run, w);
    vx::WritePendingLogEntry(run);
  }
  return CpuSeconds() - t0;
}

void DecodeLargeVsSmallRing(int iterations) {
  SetDefaultParameters(g_Parameters);
  g_Parameters.ApeRecordFilter = 0xFF;
  g_Parameters.ApeRecordMode = 1;
  g_ApeTimedRecordingLive = S_TIMED_RECORDING{};
  // About 10 M elements: the large ring fills once.
  static const std::vector<S_RAW_ELEMENT> words = MakeWords(30'000'000);
  double small = 0, largeFresh = 0, largeWarm = 0;
  uint64_t elements = 0;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    vx::ApeRing s(kSmallRing);
    DecodeSeconds(s, words);
    small += DecodeSeconds(s, words);
    elements = s.LastSerial() / 2;
    auto large = std::make_unique<vx::ApeRing>(kLargeRing);
    largeFresh += DecodeSeconds(*large, words);
    largeWarm += DecodeSeconds(*large, words);
  }
  const double ratioFresh = small / largeFresh, ratioWarm = small / largeWarm;
  char text[240];
  std::snprintf(text, sizeof text,
                "decode with 10M ring / with 100k ring (%.1f M elements a pass): fresh %.3f, warm %.3f, goal >= 0.90, "
                "ratio %.3f",
                elements / 1e6, ratioFresh, ratioWarm, std::min(ratioFresh, ratioWarm) / 0.90);
  std::printf("%s\n", std::string(text).c_str());
}
const vx::bench::Register kDecodeLargeVsSmallRing(63, "decode with 10M vs 100k ring", [] { DecodeLargeVsSmallRing(3); });

// Creating a 10,000,000-element ring before anything is stored: wall time
// (median of the rounds) and the resident memory it takes, half a second
// later (what it takes in the background included).
void CreateLargeRing(int rounds) {
  std::vector<double> seconds, megabytes;
  for (int round = 0; round < rounds; ++round) {
    const uint64_t before = ResidentBytes();
    const auto start = vx::bench::Clock::now();
    auto ring = std::make_unique<vx::ApeRing>(kLargeRing);
    seconds.push_back(vx::bench::SecondsSince(start));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    megabytes.push_back(static_cast<double>(ResidentBytes() - before) / 1e6);
  }
  const double ms = vx::bench::Median(seconds) * 1000, mb = vx::bench::Median(megabytes);
  char text[240];
  std::snprintf(text, sizeof text,
                "create 10M ring: %.1f ms, %.1f MB resident; goal < 200 ms and < 100 MB, ratio %.3f and %.3f", ms, mb,
                ms / 200, mb / 100);
  std::printf("%s\n", std::string(text).c_str());
}
const vx::bench::Register kCreateLargeRing(59, "ring create, 10M ring", [] { CreateLargeRing(5); });

// Memory of a 10,000,000-element ring: resident memory grown by creating it
// and filling it once, without packets and with the mix's packets.
void LargeRingMemory(int iterations) {
  double withoutPackets = 0, withPackets = 0, counted = 0;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    const uint64_t before = ResidentBytes();
    {
      vx::ApeRing ring(kLargeRing);
      S_APE_ELEMENT itt;
      itt.Type = APE_TYPE_ITT;
      for (uint32_t i = 0; i < kLargeRing; ++i) ring.Store(itt, nullptr, true);
      withoutPackets = static_cast<double>(ResidentBytes() - before);
      counted = static_cast<double>(ring.StorageBytes());
    }
    const uint64_t base = ResidentBytes();
    vx::ApeRing ring(kLargeRing);
    StoreSeconds(ring, kLargeRing);
    withPackets = static_cast<double>(ResidentBytes() - base);
  }
  char text[240];
  std::snprintf(text, sizeof text,
                "10M ring: %.1f MB resident without packets (ring's count %.1f MB), %.1f MB with the mix's packets; "
                "goal < 500 MB plus packets, ratio %.3f",
                withoutPackets / 1e6, counted / 1e6, withPackets / 1e6, withoutPackets / 500e6);
  std::printf("%s\n", std::string(text).c_str());
}
const vx::bench::Register kLargeRingMemory(64, "ring memory, 10M ring", [] { LargeRingMemory(1); });

}  // namespace
