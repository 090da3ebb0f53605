// The fingerprint file reader: header key lines and 28-character records,
// read in pieces of a line.
#include <cstdio>
#include <memory>

#include "fingerprint/fingerprint_parse.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size == 0) return 0;  // fmemopen wants a buffer
  std::FILE* file = ::fmemopen(const_cast<unsigned char*>(data), size, "rb");
  if (!file) return 0;
  auto parsed = std::make_unique<vx::ParsedFingerPrint>();
  VX_FUZZ_CHECK(vx::ParseFingerPrintStream(file, *parsed));
  std::fclose(file);
  VX_FUZZ_CHECK(parsed->present.size() == CFingerPrint::kPairs);
  VX_FUZZ_CHECK(parsed->records.size() == CFingerPrint::kPairs);
  for (std::size_t p = 0; p < CFingerPrint::kPairs; ++p) {
    if (!parsed->present[p]) continue;
    const vx::FingerPrintRecord& r = parsed->records[p];
    VX_FUZZ_CHECK(((static_cast<std::size_t>(r.Sid) << 8) | r.Did) == p);
  }
  return 0;
}
