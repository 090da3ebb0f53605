// The protocol element's 32-byte record.
#include "decode/ape_element.h"

#include "platform/byte_order.h"

// Writes field by field at fixed offsets in little-endian order, so the record does not depend on
// the struct's padding or the machine's byte order.
void WriteApeRecord(const S_APE_ELEMENT& e, std::span<uint8_t, kApeRecordSize> out) {
  using namespace ape_record;
  using namespace vx;
  uint8_t* p = out.data();
  write_u32le(p + kTimeLow, e.TimeLow);
  write_u32le(p + kTimeHigh, e.TimeHigh);
  write_u16le(p + kType, e.Type);
  write_u16le(p + kFlags, e.wFlags);
  p[kSid] = e.Sid;
  p[kDid] = e.Did;
  write_u16le(p + kLength, e.Length);
  write_u16le(p + kStored, e.Stored);
  write_u16le(p + kCrc, e.Crc);
  write_u16le(p + kTries, e.Tries);
  write_u16le(p + kReserved1, 0);
  // The element's data pointer means nothing outside this process, so zero is written in its
  // place.
  write_u32le(p + kData, 0);
  write_u32le(p + kReserved2, 0);
}

S_APE_ELEMENT ReadApeRecord(std::span<const uint8_t, kApeRecordSize> in) {
  using namespace ape_record;
  using namespace vx;
  const uint8_t* p = in.data();
  // The data and reserved fields are not read back; a caller that needs the data has to attach it
  // itself.
  S_APE_ELEMENT e;
  e.TimeLow = read_u32le(p + kTimeLow);
  e.TimeHigh = read_u32le(p + kTimeHigh);
  e.Type = read_u16le(p + kType);
  e.wFlags = read_u16le(p + kFlags);
  e.Sid = p[kSid];
  e.Did = p[kDid];
  e.Length = read_u16le(p + kLength);
  e.Stored = read_u16le(p + kStored);
  e.Crc = read_u16le(p + kCrc);
  e.Tries = read_u16le(p + kTries);
  return e;
}
