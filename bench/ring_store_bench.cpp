// Ring stores alone: the elements the decoder makes from the recording
// (every type), stored into a ring of the default size in ring mode, so it
// wraps. Reported as elements a second and as the recording's words a
// second that this store rate keeps up with, set against the word-sum loop
// over those words. Goal: the stores take at most a tenth of the replay
// budget (1,000 M words/s at the 100 M words/s replay goal).
#include <mutex>

#include "acquisition/run_outputs.h"
#include "bench/bench_report.h"
#include "bench/emulator_recording.h"
#include "acquisition/fetch_run.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "decode/decoder_run.h"

namespace vx::bench {
namespace {

constexpr uint32_t kCollect = 200'000;   // elements taken from the decoder
constexpr int kPasses = 10;              // stores per round: kPasses x kCollect

struct Elements {
  std::vector<S_APE_ELEMENT> list;     // Data null
  std::vector<uint32_t> dataOffset;    // into bytes
  std::vector<uint8_t> bytes;
  std::size_t words = 0;               // recording words they came from
};

Elements Collect(const Recording& rec) {
  Elements out;
  SetDefaultParameters(g_Parameters);
  g_Parameters.ApeRecordMode = 0;  // stop mode: the ring fills once
  g_Parameters.ApeRecordFilter = 0xFF;
  ApeRing ring(kCollect);
  g_bApeRecording.store(1);
  FetchRun run;
  run.settings.bitRateIndex = 0;
  run.settings.captureAllItt = true;
  run.settings.captureFirstNodeItt = true;
  run.apeRing = &ring;
  RunOutputs outputs(run);
  run.outputs = &outputs;
  DecoderStartRun(run);
  S_DRV_DATA_BLOCK block;
  std::size_t i = 0;
  while (i < rec.words.size() && ring.Count() < kCollect) {
    block.Length = 0;
    for (std::size_t k = 0; k < kBlockWords && i < rec.words.size(); ++k, ++i) {
      for (int b = 0; b < 4; ++b) block.Payload[4 * k + b] = static_cast<uint8_t>(rec.words[i] >> (8 * b));
      block.Length = static_cast<uint16_t>(4 * (k + 1));
    }
    std::lock_guard lock(ParamsMutex());
    DecodeBlockWords(run, block);
  }
  g_bApeRecording.store(0);
  out.words = i;
  ApeSlotCopy copy;
  for (uint32_t s = 0; s < ring.Count(); ++s) {
    if (!ring.ReadSlot(s, copy)) continue;
    out.list.push_back(copy.element);
    out.dataOffset.push_back(static_cast<uint32_t>(out.bytes.size()));
    if (copy.element.Type == APE_TYPE_PAC)
      out.bytes.insert(out.bytes.end(), copy.data.begin(),
                       copy.data.begin() + std::min<std::size_t>(copy.element.Stored, copy.data.size()));
  }
  return out;
}

void Run() {
  const Recording& rec = TheRecording();
  const Elements e = Collect(rec);
  if (e.list.empty()) {
    PrintLine("ring store alone", "failed", "-", "the decoder made no elements");
    return;
  }
  const double wordsPerElement = static_cast<double>(e.words) / static_cast<double>(e.list.size());
  const std::span<const uint32_t> words(rec.words.data(), e.words);
  ApeRing ring(100'000);
  std::vector<double> rates, ratios;
  for (int round = 0; round < Rounds(); ++round) {
    const double sum = WordSumSeconds(words);
    const auto start = Clock::now();
    for (int pass = 0; pass < kPasses; ++pass) {
      for (std::size_t k = 0; k < e.list.size(); ++k) {
        S_APE_ELEMENT el = e.list[k];
        const uint8_t* data = e.bytes.data() + e.dataOffset[k];
        ring.Store(el, el.Type == APE_TYPE_PAC ? data : nullptr, true);
      }
    }
    const double seconds = SecondsSince(start);
    const double stores = static_cast<double>(e.list.size()) * kPasses;
    rates.push_back(stores / seconds);
    // Word sum of the words these elements came from, kPasses times.
    ratios.push_back(sum * kPasses / seconds);
  }
  const double storesPerSecond = Median(rates);
  PrintLine("ring store alone (100,000 slots, ring mode)",
            Fixed(storesPerSecond / 1e6, 2) + " M stores/s",
            ">= " + Fixed(1000 / wordsPerElement, 0) + " M stores/s (1/10 of replay budget)",
            Fixed(Median(ratios), 4) + " to word sum (" + Fixed(storesPerSecond * wordsPerElement / 1e6, 0) +
                " M words/s, " + Fixed(wordsPerElement, 2) + " words an element)");
}

const Register reg(30, "ring", Run);

}  // namespace
}  // namespace vx::bench
