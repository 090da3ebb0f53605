// The decoder alone: the recording's words in memory through the decoder
// with outputs that do nothing and no ring, set against the word-sum loop
// over the same words, timed in the same rounds (median).
#include <mutex>

#include "acquisition/stream_control.h"
#include "bench/bench_report.h"
#include "bench/emulator_recording.h"
#include "acquisition/fetch_run.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/timed_recording.h"
#include "decode/ape_ring.h"
#include "decode/decoder_outputs.h"
#include "decode/decoder_run.h"

namespace vx::bench {
namespace {

class NullOutputs : public IDecoderOutputs {
 public:
  bool WriteLog(const LogRecord&) override { return true; }
  void Sound(int) override {}
  void SendElementToPlugIns(const S_APE_ELEMENT&) override {}
  void SendInfoToPlugIns(uint64_t) override {}
  void SetEventMask(uint32_t) override {}
  // The run's wrap schedule and meta words, as the fetch thread's outputs take them.
  void TimeWrap() override { HandleTimeWrap(*run); }
  void MetaWord(const S_RAW_ELEMENT& word) override { HandleMetaWord(*run, word); }
  FetchRun* run = nullptr;
};

// Decoding at most this many words keeps a round short.
constexpr std::size_t kMaxWords = 16u << 20;

void Run() {
  const Recording& rec = TheRecording();
  const std::span<const uint32_t> words(rec.words.data(), std::min(rec.words.size(), kMaxWords));
  // Blocks as the adapter or the file source hands them over.
  std::vector<S_DRV_DATA_BLOCK> blocks((words.size() + kBlockWords - 1) / kBlockWords);
  for (std::size_t i = 0; i < words.size(); ++i) {
    S_DRV_DATA_BLOCK& b = blocks[i / kBlockWords];
    const std::size_t k = i % kBlockWords;
    for (int byte = 0; byte < 4; ++byte) b.Payload[4 * k + byte] = static_cast<uint8_t>(words[i] >> (8 * byte));
    b.Length = static_cast<uint16_t>(4 * (k + 1));
  }

  SetDefaultParameters(g_Parameters);
  g_Parameters.ApeRecordFilter = 0xFF;
  g_ApeTimedRecordingLive = S_TIMED_RECORDING{};
  DestroyApeRing();
  g_bApeRecording.store(0);
  NullOutputs outputs;

  std::vector<double> rates, ratios;
  for (int round = 0; round < Rounds(); ++round) {
    const double sum = WordSumSeconds(words);
    FetchRun run;
    run.online = false;  // decoded as a replay of the recording
    run.settings.bitRateIndex = 0;
    run.settings.captureAllItt = true;
    run.settings.captureFirstNodeItt = true;
    outputs.run = &run;
    run.outputs = &outputs;
    DecoderStartRun(run);
    const auto start = Clock::now();
    for (const S_DRV_DATA_BLOCK& b : blocks) {
      std::lock_guard lock(ParamsMutex());
      DecodeBlockWords(run, b);
    }
    const double seconds = SecondsSince(start);
    rates.push_back(static_cast<double>(words.size()) / seconds);
    ratios.push_back(sum / seconds);
  }
  PrintThroughput("decoder alone (no ring, null outputs)", Median(rates), 100, Median(ratios), 0.035);
}

const Register reg(10, "decoder", Run);

}  // namespace
}  // namespace vx::bench
