/*
 * Keeps the window rectangles in one global and converts them to and from a fixed little-endian
 * file image. PlacementAt maps a file position to a field, and both directions walk it from 0 to
 * 261, so the order of its cases is the file format. Reading overlays the stored values on what
 * the caller's struct already holds; writing builds the whole image first.
 */
#include "common/window_placements.h"

#include "platform/byte_order.h"
#include "platform/file_io.h"

namespace vx::ui {

S_WINDOW_PLACEMENTS g_WindowPlacements = DefaultPlacements();

S_WINDOW_PLACEMENTS DefaultPlacements() {
  S_WINDOW_PLACEMENTS p;
  p.NetMap = {100, 100, 620, 664};
  p.GlobalStat = {100, 100, 900, 450};
  p.MainDlg = {0, 0, 0, 0};
  p.Protocol = {100, 100, 800, 400};
  p.Log = {100, 100, 800, 600};
  p.FingerPrint = {100, 100, 800, 600};
  p.NodeStat.fill(PlacementRect{100, 100, 900, 450});
  return p;
}

PlacementRect& PlacementAt(S_WINDOW_PLACEMENTS& p, std::size_t i) {
  switch (i) {
    case 0: return p.NetMap;
    case 1: return p.GlobalStat;
    case 2: return p.MainDlg;
    case 3: return p.Protocol;
    case 4: return p.Log;
    case 5: return p.FingerPrint;
    // Position 6 is NodeStat[0] and 261 is NodeStat[255]; at() throws from 262 on.
    default: return p.NodeStat.at(i - 6);
  }
}

const PlacementRect& PlacementAt(const S_WINDOW_PLACEMENTS& p, std::size_t i) {
  // The cast only shares the switch above: the result goes out as const, so p is not written.
  return PlacementAt(const_cast<S_WINDOW_PLACEMENTS&>(p), i);
}

std::array<uint8_t, kPlacementFileSize> PlacementFileBytes(const S_WINDOW_PLACEMENTS& p) {
  std::array<uint8_t, kPlacementFileSize> out{};
  for (std::size_t i = 0; i < kPlacementRects; ++i) {
    const PlacementRect& r = PlacementAt(p, i);
    uint8_t* at = out.data() + i * 16;
    write_u32le(at, static_cast<uint32_t>(r.left));
    write_u32le(at + 4, static_cast<uint32_t>(r.top));
    write_u32le(at + 8, static_cast<uint32_t>(r.right));
    write_u32le(at + 12, static_cast<uint32_t>(r.bottom));
  }
  return out;
}

void ApplyPlacementFileBytes(std::span<const uint8_t> bytes, S_WINDOW_PLACEMENTS& p) {
  // Every value is read whole: a rectangle cut short by the end of the file
  // keeps its values from before, field by field.
  for (std::size_t i = 0; i < kPlacementRects; ++i) {
    PlacementRect& r = PlacementAt(p, i);
    int32_t* fields[4] = {&r.left, &r.top, &r.right, &r.bottom};
    for (std::size_t f = 0; f < 4; ++f) {
      const std::size_t at = i * 16 + f * 4;
      // With 20 bytes, NetMap and GlobalStat.left are filled; the break ends one rectangle, and
      // the later ones stop at their first field.
      if (at + 4 > bytes.size()) break;
      *fields[f] = static_cast<int32_t>(read_u32le(bytes.data() + at));
    }
  }
  // Runs even for empty input: a left of 100 gives a right of 620, whatever the file stored.
  p.NetMap.right = p.NetMap.left + kNetMapWidth;
  p.NetMap.bottom = p.NetMap.top + kNetMapHeight;
}

PlacementReadResult ReadPlacementFile(const std::string& path, S_WINDOW_PLACEMENTS& p) {
  const FileBytes file = ReadFileBytes(path, kPlacementFileSize);
  if (file.status == ReadStatus::Missing) return PlacementReadResult::Missing;
  if (file.status != ReadStatus::Ok) return PlacementReadResult::Failed;
  ApplyPlacementFileBytes(file.bytes, p);
  return PlacementReadResult::Read;
}

bool WritePlacementFile(const std::string& path, const S_WINDOW_PLACEMENTS& p) {
  const auto bytes = PlacementFileBytes(p);
  return WriteFileAtomically(path, bytes);
}

}  // namespace vx::ui
