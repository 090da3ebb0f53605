/*
 * Generates the shared recording from the network model and writes it to disk in the same pass.
 * Make takes words in chunks, packs each into 32 bits for memory and writes the same chunk as
 * bytes, until the size from Megabytes is reached or a write fails. TheRecording runs it once and
 * keeps the result; RawElements unpacks such words again.
 */
#include "bench/emulator_recording.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "emulator/network_model.h"
#include "emulator/scenario.h"
#include "files/node_map.h"
#include "files/record_file.h"

namespace vx::bench {

namespace {

std::size_t Megabytes() {
  const char* v = std::getenv("VX_BENCH_REPLAY_MB");
  const long mb = v ? std::atol(v) : 256;
  return mb > 0 ? static_cast<std::size_t>(mb) : 256;
}

Recording Make() {
  Recording r;
  const std::string path = (std::filesystem::temp_directory_path() / "bench-replay.qar").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return r;
  emu::Scenario scenario = emu::DefaultScenario();
  scenario.bitRateIndex = 0;
  emu::CaptureSettings capture;
  capture.itt = true;
  capture.firstNode = true;
  capture.pacData = true;
  capture.bitRateIndex = 0;
  emu::NetworkModel network(scenario, capture);

  RecordHeaderSource src;
  src.bitRateIndex = 0;
  src.ittAlwaysOn = 1;
  src.ittFirstNodeAlwaysOn = 1;
  src.pacDataOn = 1;
  src.startTime = 1'700'000'000ull * kTicksPerSecond;
  src.nodeMap = DefaultNodeMap();
  WriteRecordFileHeader(f, src);
  WriteNodeList(f, NodeTable{});

  // 256 MB gives 268,435,456 / 4 = 67,108,864 words.
  const std::size_t total = (Megabytes() << 20) / 4;
  // The last chunk may pass total by up to 65,535 words; the extra room avoids a reallocation
  // then.
  r.words.reserve(total + (1 << 16));
  std::vector<emu::Word> chunk(1 << 16);
  bool ok = true;
  while (r.words.size() < total && ok) {
    const std::size_t n = network.Take(UINT64_MAX, chunk);
    const std::size_t first = r.words.size();
    for (std::size_t i = 0; i < n; ++i) {
      const emu::Word& w = chunk[i];
      // Code 0x01, data 0x02 and word 0x0304 become 0x03040201, on disk the bytes 01 02 04 03.
      r.words.push_back(static_cast<uint32_t>(w.code) | static_cast<uint32_t>(w.data) << 8 |
                        static_cast<uint32_t>(w.word) << 16);
      r.wraps += w.code == ELEM_TIME_WRAP;
    }
    // The file holds the same bytes: words are little-endian on disk.
    std::vector<uint8_t> bytes(n * 4);
    for (std::size_t i = 0; i < n; ++i)
      for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(r.words[first + i] >> (8 * b));
    ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  WriteTrailer(f, NodeTable{}, {});
  // Stream time is counted in whole wraps, so the end is known only after the loop.
  WriteEndTime(f, src.startTime + r.wraps * kWrapTicks);
  ok = std::fclose(f) == 0 && ok;
  // Closing flushes buffered data and can fail too, so path is set only after it; the words are
  // kept either way.
  if (ok) r.path = path;
  return r;
}

}  // namespace

const Recording& TheRecording() {
  static const Recording r = Make();
  return r;
}

std::vector<S_RAW_ELEMENT> RawElements(std::span<const uint32_t> words) {
  std::vector<S_RAW_ELEMENT> v(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const uint32_t w = words[i];
    v[i] = S_RAW_ELEMENT{static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint16_t>(w >> 16)};
  }
  return v;
}

}  // namespace vx::bench
