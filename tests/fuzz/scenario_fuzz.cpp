// The emulator's scenario reader: a text is taken whole or refused with the
// line that is wrong.
#include <string_view>

#include "emulator/scenario.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const vx::emu::ScenarioParse p = vx::emu::ParseScenario(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!p.scenario) {
    VX_FUZZ_CHECK(p.error.rfind("line ", 0) == 0);
    return 0;
  }
  const vx::emu::Scenario& s = *p.scenario;
  VX_FUZZ_CHECK(s.bitRateIndex >= 0 && s.bitRateIndex <= 9);
  VX_FUZZ_CHECK(s.timeoutIndex >= 0 && s.timeoutIndex <= 3);
  for (uint8_t n : s.nodes) VX_FUZZ_CHECK(n != 0);
  for (std::size_t i = 1; i < s.timeline.size(); ++i) VX_FUZZ_CHECK(s.timeline[i - 1].atMs <= s.timeline[i].atMs);
  return 0;
}
