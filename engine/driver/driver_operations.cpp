// The driver operations that pass a buffer: versions, speed, event mask,
// data, init, bit rate, reset, stop, alarm output, busy state.
#include <algorithm>
#include <vector>

#include "driver/driver_call.h"
#include "driver/driver_interface.h"
#include "platform/byte_order.h"

namespace vx {

namespace {

using Word = std::array<uint8_t, kDrvWordSize>;

// Low byte first: 0x1234 becomes 34 12.
Word WordBytes(uint16_t value) {
  Word w{};
  write_u16le(w.data(), value);
  return w;
}

// An operation without buffers.
bool PlainCall(DrvOp op, uint32_t function, OwnerToken owner) {
  return DriverCall(op, function, {}, {}, owner).ok;
}

// An operation that returns one word.
bool GetWord(DrvOp op, uint32_t function, uint16_t& value, OwnerToken owner) {
  // Zeroed, so an answer that writes nothing reads as 0. On failure the caller's value is left
  // alone.
  Word out{};
  if (!DriverCall(op, function, {}, out, owner).ok) return false;
  value = read_u16le(out.data());
  return true;
}

bool SetWord(DrvOp op, uint32_t function, uint16_t value, OwnerToken owner) {
  const Word in = WordBytes(value);
  return DriverCall(op, function, in, {}, owner).ok;
}

}  // namespace

// The timeout index sits above the four bits of the bit rate index: timeout 2 and rate 3 give
// 0x23. Higher bits of the rate index are dropped.
uint16_t SpeedWord(uint32_t extTimeoutIndex, uint32_t bitRateIndex) {
  return static_cast<uint16_t>((extTimeoutIndex << 4) | (bitRateIndex & 0x0F));
}

// Bits 0x18 are set in every mask; with ittAlwaysOn and the extender box the result is 0x39.
uint16_t EventMaskWord(bool ittAlwaysOn, bool ittFirstNodeAlwaysOn, bool pacDataOn,
                       bool extenderBoxPresent) {
  uint16_t mask = 0x18;
  if (ittAlwaysOn) mask |= 0x01;
  if (ittFirstNodeAlwaysOn) mask |= 0x02;
  if (pacDataOn) mask |= 0x04;
  if (extenderBoxPresent) mask |= 0x20;
  return mask;
}

bool DrvGetDriverVersion(uint16_t& version, OwnerToken owner) {
  return GetWord(DrvOp::GetDriverVersion, kFnGetDriverVersion, version, owner);
}

bool DrvGetFpgaVersion(uint16_t& version, OwnerToken owner) {
  return GetWord(DrvOp::GetFpgaVersion, kFnGetFpgaVersion, version, owner);
}

bool DrvSetSpeed(uint16_t speed, OwnerToken owner) {
  return SetWord(DrvOp::SetSpeed, kFnSetSpeed, speed, owner);
}

bool DrvSetEventMask(uint16_t mask, OwnerToken owner) {
  return SetWord(DrvOp::SetEventMask, kFnSetEventMask, mask, owner);
}

bool DrvGetData(S_DRV_DATA_BLOCK& block, OwnerToken owner) {
  std::array<uint8_t, kDrvDataBlockSize> out{};
  const DriverCallResult call = DriverCall(DrvOp::GetData, kFnGetData, {}, out, owner);
  if (!call.ok) return false;
  // The count comes from the device, so it is limited to the buffer before it is used as a length.
  const std::size_t returned = std::min<std::size_t>(call.device.bytesReturned, out.size());
  if (returned < 4) {
    block = S_DRV_DATA_BLOCK{};  // without a whole header the block carries no words
    return true;
  }
  // Decoded straight into the caller's block: one copy of the payload.
  ByteReader r(std::span<const uint8_t>(out).first(returned));
  block.FillLevel = r.u8();
  block.Reserved = r.u8();
  block.Length = r.u16();
  // What follows the four header bytes: 10 bytes returned leave 6 of payload. Length is stored as
  // reported and does not control the copy.
  const std::size_t payload = r.remaining();
  r.bytes(block.Payload.data(), payload);
  // The caller may reuse its block, so the rest is cleared to keep data of an earlier read from
  // showing through.
  std::fill(block.Payload.begin() + static_cast<std::ptrdiff_t>(payload), block.Payload.end(), 0);
  return true;
}

// Sends one flag byte followed by the image. No device gives false without a box, while an
// oversized image is reported like a refusal by the driver.
bool DrvInit(std::span<const uint8_t> image, bool fpga8Bit, OwnerToken owner) {
  if (!g_hDriver.Valid()) return false;
  if (image.size() > kDrvMaxImageSize) {
    // The driver refuses an input above its limit at once; do not send it.
    ReportDriverError(DrvOp::Init, kDrvStatusBufSize, DevicePhase::Immediate, owner);
    return false;
  }
  std::vector<uint8_t> in(1 + image.size());
  in[0] = fpga8Bit ? 1 : 0;
  std::copy(image.begin(), image.end(), in.begin() + 1);
  const DriverCallResult call = DriverCall(DrvOp::Init, kFnInit, in, {}, owner);
  // Only a failure on completion drops the device; after an immediate refusal it stays open.
  if (!call.ok && call.hadDevice && call.device.phase == DevicePhase::Completion) {
    // The adapter is unusable after a failed initialisation.
    g_hDriver.ReleaseIf(call.on.get());
  }
  return call.ok;
}

bool DrvDeinit(OwnerToken owner) { return PlainCall(DrvOp::Deinit, kFnDeinit, owner); }

bool DrvGetBitRate(uint16_t& code, OwnerToken owner) {
  // Filled with the "none" code beforehand. A successful request that returns less than a word
  // yields true with kBitRateNone, so callers must look at the code as well.
  Word out = WordBytes(kBitRateNone);
  const DriverCallResult call = DriverCall(DrvOp::GetBitRate, kFnGetBitRate, {}, out, owner);
  // No device, a failed request or one that returned no word: none detected.
  code = call.ok && call.device.bytesReturned >= kDrvWordSize ? read_u16le(out.data())
                                                              : kBitRateNone;
  return call.ok;
}

// Shows a box when no device is open, where the other operations here just return false.
bool DrvReset(OwnerToken owner) {
  if (!g_hDriver.Valid()) {
    ShowDriverBox("Invalid Drv Handle", "ERR", owner);
    return false;
  }
  return PlainCall(DrvOp::Reset, kFnReset, owner);
}

// The answer holds the FPGA mode in its first word and the COM mode in its second. Neither
// argument changes on failure.
bool DrvGetAccessModes(uint16_t& fpgaMode, uint16_t& comMode, OwnerToken owner) {
  std::array<uint8_t, kDrvAccessModesSize> out{};
  if (!DriverCall(DrvOp::GetAccessModes, kFnGetAccessModes, {}, out, owner).ok) return false;
  fpgaMode = read_u16le(&out[0]);
  comMode = read_u16le(&out[2]);
  return true;
}

bool DrvGetVersionTuple(std::array<uint8_t, kDrvVersionTupleSize>& tuples) {
  // A local buffer receives the answer, so the caller's tuples change only on success.
  std::array<uint8_t, kDrvVersionTupleSize> out{};
  if (!DriverCall(DrvOp::GetVersionTuple, kFnGetVersionTuple, {}, out, kNoOwner).ok) return false;
  tuples = out;
  return true;
}

bool DrvStop(OwnerToken owner) { return PlainCall(DrvOp::Stop, kFnStop, owner); }

// Accepts a null pointer. The local atomic starts with the caller's value, so a request that fails
// on an open device hands that value back unchanged.
bool DrvGetAlarmOutput(uint32_t* state, OwnerToken owner) {
  uint32_t value = state ? *state : 0;
  std::atomic<uint32_t> shared{value};
  const bool ok = DrvGetAlarmOutput(shared, owner);
  if (state) *state = shared.load();
  return ok;
}

// The state is 0 without a device, 1 for a zero word and 2 for any other. A failed request leaves
// the previous state in place.
bool DrvGetAlarmOutput(std::atomic<uint32_t>& state, OwnerToken owner) {
  if (!g_hDriver.Valid()) {
    state.store(0);
    return false;
  }
  uint16_t word = 0;
  if (!GetWord(DrvOp::GetAlarmOutput, kFnGetAlarmOutput, word, owner)) return false;
  state.store(word == 0 ? 1 : 2);
  return true;
}

// The word is inverted: on sends 0 and off sends 1, matching the states 1 and 2 that
// DrvGetAlarmOutput derives.
bool DrvSetAlarmOutput(bool on) {
  return SetWord(DrvOp::SetAlarmOutput, kFnSetAlarmOutput, on ? 0 : 1, kNoOwner);
}

bool DrvGetBusyState(uint16_t& busy) {
  return GetWord(DrvOp::GetBusyState, kFnGetBusyState, busy, kNoOwner);
}

bool DrvGetVersions(S_DRV_VERSIONS& versions) {
  std::array<uint8_t, kDrvVersionsSize> out{};
  if (!DriverCall(DrvOp::GetVersions, kFnGetVersions, {}, out, kNoOwner).ok) return false;
  versions = ReadDrvVersions(out);
  return true;
}

}  // namespace vx
