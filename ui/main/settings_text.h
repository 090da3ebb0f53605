// The main dialog's "Current settings" text: network type, bit rate and
// time-out (and the page size of a CIRCLINK network), from the settings
// online and from the simulation file's header in simulation.
// Thread: any (pure).
#pragma once

#include <cstdint>
#include <string>

struct S_FILE_INFO;
struct S_PARAMETERS;

namespace vx::ui {

struct SettingsTextInput {
  bool simulation = false;
  // Online: from the settings.
  uint32_t networkType = 0;     // 0 ARCNET, 1 CIRCLINK
  uint32_t bitRateIndex = 0;
  uint32_t extTimeoutIndex = 0;
  uint32_t pageSizeIndex = 0;
  // Simulation: from the file's header.
  bool fileValid = false;
  bool fileNetworkPresent = false;
  bool fileBitRatePresent = false;
  uint32_t fileNetworkType = 0;
  uint32_t filePageSizeIndex = 0;
  uint32_t fileBitRateIndex = 0;
  uint32_t fileExtTimeoutIndex = 0;
};

SettingsTextInput SettingsTextInputOf(const S_PARAMETERS& p, const S_FILE_INFO& file);

// Names by index; "?" for an index outside the table (indexes come from
// files and the adapter).
const char* NetworkTypeName(uint32_t networkType);
const char* TimeoutName(uint32_t extTimeoutIndex);

std::string SettingsText(const SettingsTextInput& in);

}  // namespace vx::ui
