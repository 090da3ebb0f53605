// The adapter's element words as the emulator produces them. The emulator
// sits below the engine, so it keeps its own copy of the codes; a test checks
// them against the engine's table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/driver_codes.h"

namespace vx::emu {

struct Word {
  uint8_t code = 0;
  uint8_t data = 0;
  uint16_t word = 0;  // tick within the wrap period, or data
};

namespace code {
inline constexpr uint8_t kItt = 0x02;
inline constexpr uint8_t kFbe = 0x04;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x08;
inline constexpr uint8_t kRecon = 0x0A;
inline constexpr uint8_t kPacStart = 0x0C;
inline constexpr uint8_t kIttTimeout = 0x12;
inline constexpr uint8_t kNakTimeout = 0x14;
inline constexpr uint8_t kAckTimeout = 0x16;
inline constexpr uint8_t kPacTimeout = 0x18;
inline constexpr uint8_t kFbeTimeout = 0x1A;
inline constexpr uint8_t kUnknownTimeout = 0x1E;
inline constexpr uint8_t kNodeIntoNet = 0x24;
inline constexpr uint8_t kNodeOutOfNet = 0x26;
inline constexpr uint8_t kIttFirstNode = 0x2A;
inline constexpr uint8_t kIttDidError = 0x2C;
inline constexpr uint8_t kAlertBurst = 0x30;
inline constexpr uint8_t kFbeDidError = 0x32;
inline constexpr uint8_t kUnknownStart = 0x34;
inline constexpr uint8_t kExtinChange = 0x36;
inline constexpr uint8_t kTimeWrap = 0x40;
inline constexpr uint8_t kDataLost = 0x44;
inline constexpr uint8_t kNoActivity = 0x46;
inline constexpr uint8_t kAutoEnable = 0x48;
inline constexpr uint8_t kAutoDisable = 0x4A;
inline constexpr uint8_t kPacHeader = 0x50;
inline constexpr uint8_t kPacData = 0x52;
inline constexpr uint8_t kMeta = 0xF1;
inline constexpr uint8_t kBitRate = 0xF2;
inline constexpr uint8_t kExtenderBox = 0xF3;
}  // namespace code

inline constexpr uint8_t kMetaStop = 0x0A;

// Codes whose 16-bit word is data, not a tick.
constexpr bool IsDataWord(uint8_t c) {
  return c == code::kTimeWrap || c == code::kDataLost || c == code::kNoActivity ||
         c == code::kAutoEnable || c == code::kAutoDisable || c == code::kPacHeader ||
         c == code::kPacData;
}

inline constexpr uint64_t kWrapTicks = 65'536;
// One DrvGetData block: a 4-byte header, then the words.
inline constexpr std::size_t kBlockBytes = kDrvDataBlockSize;
inline constexpr std::size_t kBlockWords = (kBlockBytes - 4) / 4;

// Bit-rate codes of the adapter.
inline constexpr uint16_t kBitRateNone = 0x63;
inline constexpr uint16_t kBitRateSeveral = 0xF000;
inline constexpr uint16_t kBitRateUnspecified = 0xFFFF;

}  // namespace vx::emu
