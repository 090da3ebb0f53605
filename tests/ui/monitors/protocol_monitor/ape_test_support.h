// Helpers of the protocol monitor tests: parameter defaults restored after
// each test, and elements to store.
#pragma once

#include <gtest/gtest.h>

#include "core/parameters.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"

namespace vx::ui {}

namespace vx::test {

using namespace vx::ui;

class ApeParamsFixture : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_Parameters;
    SetDefaultParameters(g_Parameters);
    g_Parameters.ApeRecordFilter = 0xFF;
    g_Parameters.ApeViewFilter = 0xFF;
    g_Parameters.ToolTipsOn = 1;
    g_bApeRecording.store(0);
  }
  void TearDown() override {
    g_Parameters = saved_;
    g_bApeRecording.store(0);
  }
  S_PARAMETERS saved_;
};

inline S_APE_ELEMENT Element(uint16_t type, uint8_t sid, uint8_t did, uint64_t time, uint16_t flags = 0) {
  S_APE_ELEMENT e;
  e.Type = type;
  e.Sid = sid;
  e.Did = did;
  e.wFlags = flags;
  e.SetTime(time);
  return e;
}

// Stores n elements: PACs from node (i % 250) + 1, times 1000 ticks apart.
inline void StorePacs(ApeRing& ring, uint32_t n, uint64_t firstTime = 1'000'000, bool ringMode = true) {
  for (uint32_t i = 0; i < n; ++i) {
    S_APE_ELEMENT e = Element(APE_TYPE_PAC, static_cast<uint8_t>(i % 250 + 1), 7, firstTime + i * 1000ull);
    e.Length = 0;
    ring.Store(e, nullptr, ringMode);
  }
}

}  // namespace vx::test
