/*
 * Builds one line of text from either the settings block or a record file's header.
 * SettingsTextInputOf copies both structs into plain values, SettingsText picks the online or the
 * file's set, and Compose joins the pieces. The tables here are read only after a bounds check, so
 * a bad index gives "?" instead of a read past the end.
 */
#include "main/settings_text.h"

#include <array>

#include "core/bit_rate_names.h"
#include "core/parameters.h"
#include "core/string_table.h"
#include "files/record_file.h"

namespace vx::ui {

namespace {

constexpr std::array<const char*, 2> kNetworkTypeNames = {"ARCNET", "CIRCLINK"};
constexpr std::array<const char*, 4> kTimeoutNames = {"Std. Timeout", "Std. Timeout x 4", "Std. Timeout x 8",
                                                      "Std. Timeout x 16"};
constexpr uint32_t kCirclink = 1;
constexpr uint32_t kNotAvailableId = 21040;  // "n.a."

std::string BitRateText(uint32_t index) {
  const std::string_view name = BitRateName(index);
  return name.empty() ? std::string("?") : std::string(name);
}

std::string PageSizeText(uint32_t index) {
  return index < std::size(g_PageSizes) ? std::to_string(g_PageSizes[index]) : std::string("?");
}

// A null timeout leaves that part out. Type 1 with time-out index 2 gives "CIRCLINK: <rate>, Std.
// Timeout x 8, PS=<size>"; type 0 ends after the time-out.
std::string Compose(uint32_t networkType, const std::string& bitRate, const std::string* timeout,
                    uint32_t pageSizeIndex) {
  std::string text = std::string(NetworkTypeName(networkType)) + ": " + bitRate;
  if (timeout) text += ", " + *timeout;
  if (networkType == kCirclink) text += ", PS=" + PageSizeText(pageSizeIndex);
  return text;
}

}  // namespace

const char* NetworkTypeName(uint32_t networkType) {
  return networkType < kNetworkTypeNames.size() ? kNetworkTypeNames[networkType] : "?";
}

const char* TimeoutName(uint32_t extTimeoutIndex) {
  return extTimeoutIndex < kTimeoutNames.size() ? kTimeoutNames[extTimeoutIndex] : "?";
}

SettingsTextInput SettingsTextInputOf(const S_PARAMETERS& p, const S_FILE_INFO& file) {
  SettingsTextInput in;
  // Any mode other than online takes the file's values.
  in.simulation = p.OperatingMode != MODE_ONLINE;
  in.networkType = p.NetworkType;
  in.bitRateIndex = p.BitRateIndex;
  in.extTimeoutIndex = p.ExtTimeoutIndex;
  in.pageSizeIndex = p.PageSizeIndex;
  in.fileValid = file.Valid != 0;
  in.fileNetworkPresent = file.NetworkPresent != 0;
  in.fileBitRatePresent = file.BitRatePresent != 0;
  in.fileNetworkType = file.NetworkType;
  in.filePageSizeIndex = file.PageSizeIndex;
  in.fileBitRateIndex = file.BitRateIndex;
  in.fileExtTimeoutIndex = file.ExtTimeoutIndex;
  return in;
}

std::string SettingsText(const SettingsTextInput& in) {
  if (!in.simulation) {
    const std::string timeout = TimeoutName(in.extTimeoutIndex);
    return Compose(in.networkType, BitRateText(in.bitRateIndex), &timeout, in.pageSizeIndex);
  }
  // A header without network data counts as type 0, so the text says ARCNET and Compose adds no
  // page size.
  const uint32_t networkType = in.fileNetworkPresent ? in.fileNetworkType : 0;
  const uint32_t pageSizeIndex = in.fileNetworkPresent ? in.filePageSizeIndex : 0;
  // Bit rate and time-out stand or fall together: without a valid header that holds a bit rate,
  // the text is for example "ARCNET: n.a." with no time-out.
  if (in.fileBitRatePresent && in.fileValid) {
    const std::string timeout = TimeoutName(in.fileExtTimeoutIndex);
    return Compose(networkType, BitRateText(in.fileBitRateIndex), &timeout, pageSizeIndex);
  }
  return Compose(networkType, ResString(kNotAvailableId), nullptr, pageSizeIndex);
}

}  // namespace vx::ui
