// The adapter's element stream: element words, element codes, data blocks and
// the time base that turns 16-bit tick offsets into 64-bit time stamps.
//
// Layouts here are file and driver formats: every record is read and written
// field by field, little-endian (see byte_order.h).
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// ---------------------------------------------------------------------------
// Element word: 4 bytes, the same in driver blocks, record files and raw data
// sent to plug-ins.
struct S_RAW_ELEMENT {
  uint8_t Code = 0;  // element code (table below)
  uint8_t Data = 0;  // node ID, sub-code, item number or packet data byte
  uint16_t Word = 0; // tick offset within the wrap period, or data
};
static_assert(sizeof(S_RAW_ELEMENT) == 4 && offsetof(S_RAW_ELEMENT, Data) == 1 && offsetof(S_RAW_ELEMENT, Word) == 2);

inline constexpr std::size_t kRawElementSize = 4;

inline S_RAW_ELEMENT ReadRawElement(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    // The bytes lie as the fields do: one 4-byte load.
    S_RAW_ELEMENT e;
    std::memcpy(&e, p, sizeof e);
    return e;
  } else {
    return S_RAW_ELEMENT{p[0], p[1], static_cast<uint16_t>(p[2] | (p[3] << 8))};
  }
}
inline void WriteRawElement(uint8_t* p, const S_RAW_ELEMENT& e) {
  p[0] = e.Code;
  p[1] = e.Data;
  p[2] = static_cast<uint8_t>(e.Word & 0xFF);
  p[3] = static_cast<uint8_t>(e.Word >> 8);
}
// The word as one little-endian u32 (record-file trailers pack payload in bits 8..31).
inline uint32_t RawElementValue(const S_RAW_ELEMENT& e) {
  return static_cast<uint32_t>(e.Code) | (static_cast<uint32_t>(e.Data) << 8) |
         (static_cast<uint32_t>(e.Word) << 16);
}

// ---------------------------------------------------------------------------
// Element codes: one table shared by the decoder, the record file and the
// fingerprint engine.
enum ElementCode : uint8_t {
  ELEM_ITT = 0x02,
  ELEM_FBE = 0x04,
  ELEM_ACK = 0x06,
  ELEM_NAK = 0x08,
  ELEM_RECON = 0x0A,
  ELEM_PAC_START = 0x0C,
  ELEM_ITT_TIMEOUT = 0x12,
  ELEM_NAK_TIMEOUT = 0x14,
  ELEM_ACK_TIMEOUT = 0x16,
  ELEM_PAC_TIMEOUT = 0x18,
  ELEM_FBE_TIMEOUT = 0x1A,
  ELEM_UNKNOWN_TIMEOUT = 0x1E,
  ELEM_NODE_INTO_NET = 0x24,
  ELEM_NODE_OUT_OF_NET = 0x26,
  ELEM_ITT_FIRST_NODE = 0x2A,
  ELEM_ITT_DID_ERROR = 0x2C,
  ELEM_ALERTBURST = 0x30,
  ELEM_FBE_DID_ERROR = 0x32,
  ELEM_UNKNOWN_START = 0x34,
  ELEM_EXTIN_CHANGE = 0x36,
  ELEM_TIME_WRAP = 0x40,
  ELEM_DATALOST = 0x44,
  ELEM_NO_ACTIVITY = 0x46,
  ELEM_AUTO_ENABLE = 0x48,
  ELEM_AUTO_DISABLE = 0x4A,
  ELEM_PAC_HEADER = 0x50,
  ELEM_PAC_DATA = 0x52,
  ELEM_FILE_SETTING = 0xF0,
  ELEM_META = 0xF1,
  ELEM_BITRATE = 0xF2,
  ELEM_EXTENDER_BOX = 0xF3,
  ELEM_BLOCK_START = 0xFA,
  ELEM_BLOCK_DATA = 0xFB,
  ELEM_BLOCK_END = 0xFC,
};

// Sub-codes of ELEM_META.
enum MetaSubCode : uint8_t {
  META_START_TIME_0 = 0, // bits 48..63, clears the rest
  META_START_TIME_1 = 1, // bits 32..47
  META_START_TIME_2 = 2, // bits 16..31
  META_START_TIME_3 = 3, // bits 0..15
  META_END_TIME_0 = 4,
  META_END_TIME_1 = 5,
  META_END_TIME_2 = 6,
  META_END_TIME_3 = 7,
  META_NODE_STATE = 8,
  META_NODE_LIST_END = 9,
  META_STOP = 0x0A,
};

// Bit-rate codes carried by ELEM_BITRATE and returned by the driver.
inline constexpr uint16_t kBitRateNone = 0x63;
inline constexpr uint16_t kBitRateSeveral = 0xF000;
inline constexpr uint16_t kBitRateUnspecified = 0xFFFF;

// True when the code is one of the listed codes (folded at compile time).
template <uint8_t... Codes>
constexpr bool IsOneOf(uint8_t code) {
  return ((code == Codes) || ...);
}

// True for the codes whose Word is data, not a tick offset.
constexpr bool IsDataWordCode(uint8_t code) {
  return code == ELEM_TIME_WRAP || code == ELEM_DATALOST || code == ELEM_NO_ACTIVITY ||
         code == ELEM_AUTO_ENABLE || code == ELEM_AUTO_DISABLE || code == ELEM_PAC_HEADER ||
         code == ELEM_PAC_DATA;
}

// True for every code of the table; any other code counts as an FPGA error.
constexpr bool IsKnownElementCode(uint8_t code) {
  switch (code) {
    case ELEM_ITT: case ELEM_FBE: case ELEM_ACK: case ELEM_NAK: case ELEM_RECON:
    case ELEM_PAC_START: case ELEM_ITT_TIMEOUT: case ELEM_NAK_TIMEOUT: case ELEM_ACK_TIMEOUT:
    case ELEM_PAC_TIMEOUT: case ELEM_FBE_TIMEOUT: case ELEM_UNKNOWN_TIMEOUT:
    case ELEM_NODE_INTO_NET: case ELEM_NODE_OUT_OF_NET: case ELEM_ITT_FIRST_NODE:
    case ELEM_ITT_DID_ERROR: case ELEM_ALERTBURST: case ELEM_FBE_DID_ERROR:
    case ELEM_UNKNOWN_START: case ELEM_EXTIN_CHANGE: case ELEM_TIME_WRAP: case ELEM_DATALOST:
    case ELEM_NO_ACTIVITY: case ELEM_AUTO_ENABLE: case ELEM_AUTO_DISABLE: case ELEM_PAC_HEADER:
    case ELEM_PAC_DATA: case ELEM_FILE_SETTING: case ELEM_META: case ELEM_BITRATE:
    case ELEM_EXTENDER_BOX: case ELEM_BLOCK_START: case ELEM_BLOCK_DATA: case ELEM_BLOCK_END:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Data block: the unit in which the fetch thread takes words from the driver
// or a record file. 1,028 bytes.
inline constexpr std::size_t kBlockPayloadBytes = 1024;
inline constexpr std::size_t kBlockWords = kBlockPayloadBytes / kRawElementSize;
inline constexpr std::size_t kDataBlockSize = 4 + kBlockPayloadBytes;

struct S_DRV_DATA_BLOCK {
  uint8_t FillLevel = 0;  // adapter buffer fill level 0..255 (0 from a file)
  uint8_t Reserved = 0;
  uint16_t Length = 0;    // payload bytes: a multiple of 4, at most 1,024
  std::array<uint8_t, kBlockPayloadBytes> Payload{};

  // Whole words that lie within both Length and the payload array.
  std::size_t WholeWords() const {
    std::size_t len = Length > kBlockPayloadBytes ? kBlockPayloadBytes : Length;
    return len / kRawElementSize;
  }
  S_RAW_ELEMENT WordAt(std::size_t i) const { return ReadRawElement(&Payload[i * kRawElementSize]); }
  // A well-formed block: a multiple of 4 and within the payload.
  bool LengthValid() const { return Length % kRawElementSize == 0 && Length <= kBlockPayloadBytes; }
};
static_assert(offsetof(S_DRV_DATA_BLOCK, Length) == 2);
static_assert(offsetof(S_DRV_DATA_BLOCK, Payload) == 4);
static_assert(sizeof(S_DRV_DATA_BLOCK) == kDataBlockSize);

// Decodes the 1,028 driver bytes into a block (bytes beyond the buffer count as 0).
S_DRV_DATA_BLOCK ReadDataBlock(std::span<const uint8_t> bytes);
// Writes the block as its 1,028 driver bytes.
void WriteDataBlock(const S_DRV_DATA_BLOCK& block, std::span<uint8_t, kDataBlockSize> out);

// ---------------------------------------------------------------------------
// Time base: 50 ns ticks since 1970-01-01 00:00 UTC.
inline constexpr uint64_t kTicksPerSecond = 20'000'000;
inline constexpr uint64_t kTicksPerMs = 20'000;
inline constexpr uint64_t kWrapTicks = 65'536;

// The running time base of the decoder. Written by the data fetch thread while
// a run lasts, by the main window while idle; read anywhere.
extern std::atomic<uint64_t> g_TimeBase;

constexpr uint64_t TicksToSeconds(uint64_t ticks) { return ticks / kTicksPerSecond; }

// Time stamping of the element stream within one run. Holds the tick offset of
// the last element that carried one, for the data-word codes.
class ElementClock {
 public:
  explicit ElementClock(uint64_t base = 0) : base_(base) {}

  uint64_t Base() const { return base_; }
  void SetBase(uint64_t base) { base_ = base; }
  void ResetOffset() { lastOffset_ = 0; }

  // Time of an element: base + its own offset, or the previous offset for
  // the data-word codes. Does not move the base.
  uint64_t Stamp(const S_RAW_ELEMENT& e) {
    if (!IsDataWordCode(e.Code)) lastOffset_ = e.Word;
    return base_ + lastOffset_;
  }
  // ELEM_TIME_WRAP: the base advances by one wrap period.
  void Wrap() { base_ += kWrapTicks; }
  // ELEM_META sub-codes 0..3 set the base from a recorded start time.
  void ApplyStartTimeWord(uint8_t subCode, uint16_t value) {
    base_ = ApplyStartTimeWord(base_, subCode, value);
  }
  static uint64_t ApplyStartTimeWord(uint64_t base, uint8_t subCode, uint16_t value) {
    const uint64_t v = value;
    switch (subCode) {
      case META_START_TIME_0: return v << 48;
      case META_START_TIME_1: return (base & ~(0xFFFFull << 32)) | (v << 32);
      case META_START_TIME_2: return (base & ~(0xFFFFull << 16)) | (v << 16);
      case META_START_TIME_3: return (base & ~0xFFFFull) | v;
      default: return base;
    }
  }

 private:
  uint64_t base_ = 0;
  uint16_t lastOffset_ = 0;
};
