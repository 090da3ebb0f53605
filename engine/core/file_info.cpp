// The replayed file's information, and the decoder's settings of a replay drawn from it.
#include "core/run_basis.h"
#include "core/file_info.h"
#include "core/parameters.h"

vx::LockedValue<S_FILE_INFO> g_FileInfo;

namespace vx {

DecodingSettings ReplayDecodingSettings() {
  // One copy for all fields, so the settings cannot mix two files' information.
  const S_FILE_INFO info = g_FileInfo.Get();
  DecodingSettings s;
  // Index 12, or no bit rate at all, gives 9 (19.5 kBit/s); bitRatePresent tells the second case
  // apart.
  s.bitRateIndex = info.BitRatePresent && info.BitRateIndex <= 9 ? info.BitRateIndex : 9;
  s.timeoutIndex = info.ExtTimeoutIndex <= 4 ? info.ExtTimeoutIndex : 0;
  s.captureAllItt = info.IttAlwaysOn != 0;
  s.captureFirstNodeItt = info.IttFirstNodeAlwaysOn != 0;
  s.circlink = info.NetworkPresent && info.NetworkType == 1;
  // Needs circlink from the line above: index 2 means 64 bytes with it, 256 without.
  s.pageSize = PageSizeOf(s.circlink, info.PageSizeIndex);
  s.pacDataCapture = info.PacDataOn != 0;
  s.bitRatePresent = info.BitRatePresent != 0;
  return s;
}

uint64_t ReplayStartTime() { return g_FileInfo.Get().StartTime; }

}  // namespace vx
