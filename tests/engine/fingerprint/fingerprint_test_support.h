// Helpers of the fingerprint tests: element words built by hand, a stream
// that inserts time-wrap words, text files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/element_stream.h"
#include "fingerprint/fingerprint.h"
#include "support/temp_folder.h"

namespace fptest {

inline S_RAW_ELEMENT Word(uint8_t code, uint8_t data, uint16_t tick) { return S_RAW_ELEMENT{code, data, tick}; }
inline S_RAW_ELEMENT Itt(uint8_t did, uint16_t tick) { return Word(ELEM_ITT, did, tick); }
inline S_RAW_ELEMENT First(uint8_t did, uint16_t tick) { return Word(ELEM_ITT_FIRST_NODE, did, tick); }
inline S_RAW_ELEMENT Wrap() { return Word(ELEM_TIME_WRAP, 0, 0); }

inline void Feed(CFingerPrint& fp, std::initializer_list<S_RAW_ELEMENT> words) {
  for (const auto& w : words) fp.ProcessElement(w);
}

// A stream in absolute ticks: words get their offset in the current wrap
// period, and wrap words are put in as the time passes period ends.
class Stream {
 public:
  explicit Stream(CFingerPrint& fp) : fp_(fp) {}
  void Emit(uint8_t code, uint8_t data, uint64_t tick) {
    while (tick >= base_ + kWrapTicks) {
      fp_.ProcessElement(Wrap());
      base_ += kWrapTicks;
    }
    fp_.ProcessElement(Word(code, data, static_cast<uint16_t>(tick - base_)));
  }
  // One rotation of the ring 3 -> 5 -> 9 -> 3 with node 3 as first node,
  // starting at the marker: (9,3) = a, (3,5) = b, (5,9) = c ticks.
  void Rotation(uint64_t a, uint64_t b, uint64_t c) {
    now_ += a;
    Emit(ELEM_ITT, 5, now_);
    now_ += b;
    Emit(ELEM_ITT, 9, now_);
    now_ += c;
    Emit(ELEM_ITT, 3, now_);
    Emit(ELEM_ITT_FIRST_NODE, 3, now_);
  }
  void Start() { Emit(ELEM_ITT_FIRST_NODE, 3, now_); }
  uint64_t now_ = 0;

 private:
  CFingerPrint& fp_;
  uint64_t base_ = 0;
};

// A created fingerprint of the ring with
//   (3,5): 60, 62, 61 ticks -> 3000 / 3050 / 3100 ns
//   (5,9): 80, 80, 80 ticks -> 4000 / 4000 / 4000 ns
//   (9,3): 40, 42 ticks     -> 2000 / 2050 / 2100 ns
inline void CreateRing(CFingerPrint& fp, std::time_t now = 1700000000) {
  fp.StartCreation(now);
  Stream s(fp);
  s.Start();
  s.Rotation(40, 60, 80);  // (9,3)'s first sample lands under SID 0
  s.Rotation(40, 62, 80);
  s.Rotation(42, 61, 80);
}

inline std::unique_ptr<CFingerPrint> NewEngine() { return std::make_unique<CFingerPrint>(); }

inline std::vector<S_FINGERPRINT> List(const CFingerPrint& fp) {
  std::vector<S_FINGERPRINT> rows;
  fp.GetFingerPrintList(rows);
  return rows;
}

// A temporary folder for one test.
using TempDir = vx::test::TempFolder;

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fptest
