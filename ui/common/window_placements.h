// The window placements: the rectangles of the main dialog, the five monitor
// windows and the 256 per-node statistics windows, kept in the placement file
// "velmorantix.def" in the data folder (4,192 bytes, no header: 262
// rectangles of four little-endian signed 32-bit values left, top, right,
// bottom, in logical pixels).
//
// Thread: the GUI thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vx::ui {

struct PlacementRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const PlacementRect&) const = default;
};

inline constexpr int kNodeStatWindows = 256;

// In the file's order.
struct S_WINDOW_PLACEMENTS {
  PlacementRect NetMap;
  PlacementRect GlobalStat;
  PlacementRect MainDlg;  // only left and top are used
  PlacementRect Protocol;
  PlacementRect Log;
  PlacementRect FingerPrint;
  std::array<PlacementRect, kNodeStatWindows> NodeStat;
};

inline constexpr std::size_t kPlacementRects = 6 + kNodeStatWindows;
inline constexpr std::size_t kPlacementFileSize = kPlacementRects * 16;
static_assert(kPlacementFileSize == 4192);

// The net map always opens with this size at its saved left and top.
inline constexpr int32_t kNetMapWidth = 520;
inline constexpr int32_t kNetMapHeight = 564;

S_WINDOW_PLACEMENTS DefaultPlacements();

// The rectangle at file position i (0 to 261).
PlacementRect& PlacementAt(S_WINDOW_PLACEMENTS& p, std::size_t i);
const PlacementRect& PlacementAt(const S_WINDOW_PLACEMENTS& p, std::size_t i);

// The file image of the rectangles.
std::array<uint8_t, kPlacementFileSize> PlacementFileBytes(const S_WINDOW_PLACEMENTS& p);

// Takes the rectangles the bytes cover, in the file's order (a shorter file
// fills as far as it reaches; bytes past 4,192 are ignored); then the net map
// keeps its left and top and gets 520 x 564.
void ApplyPlacementFileBytes(std::span<const uint8_t> bytes, S_WINDOW_PLACEMENTS& p);

enum class PlacementReadResult { Read, Missing, Failed };

// Reads the placement file into p. A missing file leaves p as it is; a file
// that cannot be read leaves p as it is and says Failed.
PlacementReadResult ReadPlacementFile(const std::string& path, S_WINDOW_PLACEMENTS& p);

// Writes the file to a temporary file and renames it over the old one, so a
// failure keeps what was there.
bool WritePlacementFile(const std::string& path, const S_WINDOW_PLACEMENTS& p);

// The program's placements.
extern S_WINDOW_PLACEMENTS g_WindowPlacements;

}  // namespace vx::ui
