// The texts and the icon of one protocol monitor row, made from a copy of
// its element when the row is shown. Pure functions; GUI thread (they read
// g_Parameters.NodeIdDisplayMode through the caller's argument only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "decode/ape_element.h"
#include "files/node_map.h"

namespace vx::ui {

// Icons of the list, in image-list order: seven classes, the same with the
// trigger mark (+7), with the post-trigger end mark (+14), and the
// end-of-buffer row.
enum ApeImage : int {
  kApeImageNormal = 0,
  kApeImageRepeated = 1,   // repeated PAC or NAK
  kApeImageIttTimeout = 2,
  kApeImageFbeTimeout = 3, // FBE time-out or RECON
  kApeImageError = 4,
  kApeImageUnknown = 5,
  kApeImageExtin = 6,
  kApeImageTriggerOffset = 7,
  kApeImagePostTriggerOffset = 14,
  kApeImageEob = 21,
  kApeImageCount = 22,
};

// Node ID display modes.
inline constexpr uint32_t kNodeIdDecimal = 0;
inline constexpr uint32_t kNodeIdHex = 1;
inline constexpr uint32_t kNodeIdAlias = 2;

struct ApeRowTexts {
  std::string type, status, sender, receiver, length, data;
  int image = kApeImageNormal;
};

// Type, status, sender, receiver, length, data and image of an element;
// data holds its stored packet bytes (at most Stored of them are used).
ApeRowTexts FormatApeRow(const S_APE_ELEMENT& e, std::span<const uint8_t> data, uint32_t nodeIdMode,
                         const NodeMapTable& aliases);

// A node ID in the chosen display mode.
std::string FormatNodeId(uint8_t id, uint32_t nodeIdMode, const NodeMapTable& aliases);

// Data bytes the PAC data column shows at most.
inline constexpr std::size_t kApeShownDataBytes = 50;

// The PAC data column: "n.a." without data; else up to 50 bytes "%02x ",
// "?? " for bytes beyond those stored.
std::string FormatPacData(const S_APE_ELEMENT& e, std::span<const uint8_t> data);

// "xx " per byte for the first `shown` bytes; "?? " for those past the
// `stored` bytes (or past the buffer).
std::string HexBytesText(std::span<const uint8_t> data, std::size_t stored, std::size_t shown);

}  // namespace vx::ui
