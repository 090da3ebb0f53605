// The protocol element: what the decoder assembles from element words, what
// the protocol monitor ring holds and what a protocol trace file stores.
//
// In memory the element carries a pointer to its packet data; on disk it is
// a 32-byte little-endian record written and read field by field, whose data
// pointer field holds no meaning (written as 0, ignored when read). A PAC
// record in a trace file is followed by its Length data bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Type: exactly one of these bits; 0 = no element.
inline constexpr uint16_t APE_TYPE_PAC = 0x01;
inline constexpr uint16_t APE_TYPE_ACK = 0x02;
inline constexpr uint16_t APE_TYPE_FBE = 0x04;
inline constexpr uint16_t APE_TYPE_NAK = 0x08;
inline constexpr uint16_t APE_TYPE_ITT = 0x10;
inline constexpr uint16_t APE_TYPE_RECON = 0x20;
inline constexpr uint16_t APE_TYPE_UNKNOWN = 0x40;
inline constexpr uint16_t APE_TYPE_EXTIN = 0x80;

// wFlags bits.
inline constexpr uint16_t APE_FLAG_TIMEOUT = 0x0001;       // answered by a time-out
inline constexpr uint16_t APE_FLAG_CRC_ERROR = 0x0002;
inline constexpr uint16_t APE_FLAG_NO_DATA = 0x0004;       // packet data not available
inline constexpr uint16_t APE_FLAG_INCOMPLETE = 0x0008;    // ended before data and CRC were complete
inline constexpr uint16_t APE_FLAG_DID_ERROR = 0x0010;
inline constexpr uint16_t APE_FLAG_ALE = 0x0020;           // alert burst error
inline constexpr uint16_t APE_FLAG_TRIGGER = 0x1000;       // a trigger event fired on this element
inline constexpr uint16_t APE_FLAG_POST_TRIGGER_END = 0x2000;

// EXTIN elements: Sid bits 0-1 name the input, bit 2 marks a rising edge.
inline constexpr uint8_t APE_EXTIN_TTL = 1;
inline constexpr uint8_t APE_EXTIN_OPTO = 2;
inline constexpr uint8_t APE_EXTIN_RISING = 4;

// The largest legal ARCNET packet: the size of every packet data buffer.
inline constexpr std::size_t kPacDataBufferSize = 508;
// The on-disk record.
inline constexpr std::size_t kApeRecordSize = 32;

struct S_APE_ELEMENT {
  uint32_t TimeLow = 0;   // low 32 bits of the time (50 ns ticks since 1970)
  uint32_t TimeHigh = 0;  // high 32 bits
  uint16_t Type = 0;      // one APE_TYPE_ bit, 0 = no element
  uint16_t wFlags = 0;    // APE_FLAG_ bits
  uint8_t Sid = 0;        // sender; EXTIN: input descriptor; UNKNOWN: first data byte
  uint8_t Did = 0;        // receiver; 0 = broadcast PAC
  uint16_t Length = 0;    // PAC data length from the header
  uint16_t Stored = 0;    // data bytes captured and held in Data
  uint16_t Crc = 0;       // PAC checksum as received, first byte low
  uint16_t Tries = 0;     // PAC: refused FBEs of the sender before it, plus 1
  uint16_t Reserved1 = 0;
  uint8_t* Data = nullptr;  // in memory only: the packet data bytes (not owned)
  uint32_t Reserved2 = 0;

  uint64_t Time() const { return (static_cast<uint64_t>(TimeHigh) << 32) | TimeLow; }
  void SetTime(uint64_t t) {
    TimeLow = static_cast<uint32_t>(t);
    TimeHigh = static_cast<uint32_t>(t >> 32);
  }
};

// Record offsets (the record is written field by field; these fix its layout).
namespace ape_record {
inline constexpr std::size_t kTimeLow = 0;
inline constexpr std::size_t kTimeHigh = 4;
inline constexpr std::size_t kType = 8;
inline constexpr std::size_t kFlags = 10;
inline constexpr std::size_t kSid = 12;
inline constexpr std::size_t kDid = 13;
inline constexpr std::size_t kLength = 14;
inline constexpr std::size_t kStored = 16;
inline constexpr std::size_t kCrc = 18;
inline constexpr std::size_t kTries = 20;
inline constexpr std::size_t kReserved1 = 22;
inline constexpr std::size_t kData = 24;
inline constexpr std::size_t kReserved2 = 28;
static_assert(kReserved2 + 4 == kApeRecordSize);
}  // namespace ape_record

// True when type is exactly one of the eight type bits.
constexpr bool IsSingleApeType(uint16_t type) {
  return type != 0 && type <= 0x80 && (type & (type - 1)) == 0;
}

// The 32-byte record of an element (reserved fields and the data field 0).
void WriteApeRecord(const S_APE_ELEMENT& e, std::span<uint8_t, kApeRecordSize> out);
// The element of a 32-byte record; Data is null and the reserved fields 0.
S_APE_ELEMENT ReadApeRecord(std::span<const uint8_t, kApeRecordSize> in);
