/*
 * Converts the register and versions records to and from the fixed-size byte blocks exchanged with
 * the driver. Each reader takes the fields in the order its writer puts them, so the two must
 * change together.
 */
#include "driver/driver_records.h"

#include <algorithm>

#include "platform/byte_order.h"

namespace vx {

namespace {

// Copies the input into a zeroed buffer of the record's size.
template <std::size_t N>
std::array<uint8_t, N> Padded(std::span<const uint8_t> bytes) {
  // Short input leaves the missing fields zero and excess bytes are ignored, so the readers can
  // take a span of any length.
  std::array<uint8_t, N> raw{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), N), raw.begin());
  return raw;
}

}  // namespace

DrvRegisterBytes WriteDrvRegister(const S_DRV_REGISTER& r) {
  ByteWriter w(kDrvRegisterSize);
  w.u16(r.Register);
  w.u16(r.Value);
  w.u16(r.Operation);
  DrvRegisterBytes out{};
  std::copy(w.data().begin(), w.data().end(), out.begin());
  return out;
}

S_DRV_REGISTER ReadDrvRegister(std::span<const uint8_t> bytes) {
  const auto raw = Padded<kDrvRegisterSize>(bytes);
  ByteReader r(raw);
  S_DRV_REGISTER reg;
  reg.Register = r.u16();
  reg.Value = r.u16();
  reg.Operation = r.u16();
  return reg;
}

// The serial number is copied as raw bytes at its full array size, with the two version words
// after it.
DrvVersionsBytes WriteDrvVersions(const S_DRV_VERSIONS& v) {
  ByteWriter w(kDrvVersionsSize);
  w.bytes(v.SerialNumber, sizeof(v.SerialNumber));
  w.u16(v.HardwareVersion);
  w.u16(v.FirmwareVersion);
  DrvVersionsBytes out{};
  std::copy(w.data().begin(), w.data().end(), out.begin());
  return out;
}

S_DRV_VERSIONS ReadDrvVersions(std::span<const uint8_t> bytes) {
  const auto raw = Padded<kDrvVersionsSize>(bytes);
  ByteReader r(raw);
  S_DRV_VERSIONS v;
  r.bytes(v.SerialNumber, sizeof(v.SerialNumber));
  v.HardwareVersion = r.u16();
  v.FirmwareVersion = r.u16();
  return v;
}

}  // namespace vx
