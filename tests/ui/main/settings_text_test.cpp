/*
 * Checks the one-line network text built from a filled input struct: network type, bit rate,
 * extended timeout and page size. Two builders fill the input, one from live settings and one from
 * a replayed file's values, and a table pairs each input with its exact text.
 */
#include "main/settings_text.h"

#include <gtest/gtest.h>

namespace vx::ui {
namespace {

SettingsTextInput Online(uint32_t type, uint32_t bitRate, uint32_t timeout, uint32_t page) {
  SettingsTextInput in;
  in.networkType = type;
  in.bitRateIndex = bitRate;
  in.extTimeoutIndex = timeout;
  in.pageSizeIndex = page;
  return in;
}

// The live type 1 and rate 5 differ from what several file cases expect, so text taken from the
// wrong source fails.
SettingsTextInput File(bool valid, bool network, bool bitRate, uint32_t type, uint32_t rate, uint32_t timeout,
                       uint32_t page) {
  SettingsTextInput in;
  in.simulation = true;
  in.networkType = 1;  // the settings do not count in simulation
  in.bitRateIndex = 5;
  in.fileValid = valid;
  in.fileNetworkPresent = network;
  in.fileBitRatePresent = bitRate;
  in.fileNetworkType = type;
  in.fileBitRateIndex = rate;
  in.fileExtTimeoutIndex = timeout;
  in.filePageSizeIndex = page;
  return in;
}

TEST(SettingsText, OnlineAndSimulationCases) {
  // Page size is shown for type 1 only. With type 1, rate 9, timeout 1 and page 2 give 19.5
  // kBit/s, x 4 and PS=64.
  const struct {
    SettingsTextInput in;
    const char* text;
  } cases[] = {
      {Online(0, 2, 0, 0), "ARCNET: 2.5 MBit/s, Std. Timeout"},
      {Online(0, 0, 3, 2), "ARCNET: 10 MBit/s, Std. Timeout x 16"},
      {Online(1, 9, 1, 2), "CIRCLINK: 19.5 kBit/s, Std. Timeout x 4, PS=64"},
      {File(true, true, true, 1, 4, 2, 3), "CIRCLINK: 625 kBit/s, Std. Timeout x 8, PS=32"},
      {File(true, false, true, 1, 4, 2, 3), "ARCNET: 625 kBit/s, Std. Timeout x 8"},
      {File(true, true, false, 0, 4, 2, 3), "ARCNET: n.a."},
      {File(false, true, true, 1, 4, 2, 1), "CIRCLINK: n.a., PS=128"},
      // Indexes out of their tables (loaded files, the adapter).
      {Online(7, 10, 4, 0), "?: ?, ?"},
      {Online(1, 2, 0, 9), "CIRCLINK: 2.5 MBit/s, Std. Timeout, PS=?"},
      {File(true, true, true, 0, 99, 77, 0), "ARCNET: ?, ?"},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsText(c.in), c.text);
}

}  // namespace
}  // namespace vx::ui
