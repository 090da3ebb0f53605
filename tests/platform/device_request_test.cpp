/*
 * Checks the fixed 48-byte record that carries a request to a driver and brings its answer back. A
 * record is marshalled from a request code and two buffers, Answer plays the driver by writing the
 * result fields, and unmarshalling turns them into a DeviceResult. No device is opened, so the
 * layout and the refusal of bad answers are tested on plain memory.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/byte_order.h"
#include "platform/device_request.h"

using namespace vx;

namespace {

// What a driver does with the record: fills the answer fields.
void Answer(DeviceRequestBytes& r, uint32_t status, uint32_t phase, uint32_t returned,
            uint32_t completed = 1) {
  // The answer takes bytes 32 to 47 as four little-endian words; completed has to be 1 or the
  // record is refused.
  write_u32le(&r[32], status);
  write_u32le(&r[36], phase);
  write_u32le(&r[40], returned);
  write_u32le(&r[44], completed);
}

}  // namespace

TEST(DeviceRequest, IoctlNumberIsReadWriteOfTheRecord) {
  // The top byte 0xC0 is both directions, 0x30 the size 48, 0x56 the letter and 0x01 the number,
  // so resizing the record changes the request number too.
  EXPECT_EQ(DeviceRequestIoctl(), 0xC0305601u);  // _IOWR('V', 1, 48 bytes)
}

TEST(DeviceRequest, RecordLayout) {
  std::array<uint8_t, 2> in{0x34, 0x12};
  std::array<uint8_t, 1028> out{};
  const DeviceRequestBytes r = MarshalDeviceRequest(30, in, out);
  EXPECT_EQ((std::array<uint8_t, 8>{r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]}),
            (std::array<uint8_t, 8>{0x52, 0x44, 0x58, 0x56, 30, 0, 0, 0}));
  // The record holds the buffers' addresses, not their contents, so both must stay alive until the
  // request is finished.
  EXPECT_EQ(read_u64le(&r[8]), reinterpret_cast<uint64_t>(in.data()));
  EXPECT_EQ(read_u32le(&r[16]), 2u);
  EXPECT_EQ(read_u32le(&r[20]), 1028u);
  EXPECT_EQ(read_u64le(&r[24]), reinterpret_cast<uint64_t>(out.data()));
  // With the answer part zeroed, a record the driver never filled reads as not completed.
  for (std::size_t i = 32; i < kDeviceRequestSize; ++i) EXPECT_EQ(r[i], 0) << i;
}

TEST(DeviceRequest, RoundTripOfAnswers) {
  struct Case {
    const char* name;
    bool ioctlOk;
    uint32_t status, phase, returned;
    DeviceResult expected;
  };
  // Success needs both a working ioctl and status 0: a failed ioctl with status 0 still fails. A
  // returned count of 5000 is cut to 2, the size of out, so callers cannot run past their buffer.
  const Case cases[] = {
      {"success", true, 0, 0, 2, {true, 0, DevicePhase::Immediate, 2}},
      {"completion failure", true, 0xE0050446, 1, 0, {false, 0xE0050446, DevicePhase::Completion, 0}},
      {"immediate failure", false, 0xE0050422, 0, 0, {false, 0xE0050422, DevicePhase::Immediate, 0}},
      {"ioctl failed, status 0", false, 0, 0, 0, {false, 0, DevicePhase::Immediate, 0}},
      {"bytes returned capped", true, 0, 0, 5000, {true, 0, DevicePhase::Immediate, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<uint8_t, 2> out{};
    DeviceRequestBytes r = MarshalDeviceRequest(33, {}, out);
    Answer(r, c.status, c.phase, c.returned);
    const DeviceResult got = UnmarshalDeviceResult(r, c.ioctlOk, out.size());
    EXPECT_EQ(got.ok, c.expected.ok);
    EXPECT_EQ(got.status, c.expected.status);
    EXPECT_EQ(got.phase, c.expected.phase);
    EXPECT_EQ(got.bytesReturned, c.expected.bytesReturned);
  }
}

TEST(DeviceRequest, MangledRecordsAreImmediateFailures) {
  struct Case {
    const char* name;
    void (*mangle)(DeviceRequestBytes&);
  };
  const Case cases[] = {
      {"magic", [](DeviceRequestBytes& r) { r[0] ^= 0xFF; }},
      {"not completed", [](DeviceRequestBytes& r) { write_u32le(&r[44], 0); }},
      {"completed other than 1", [](DeviceRequestBytes& r) { write_u32le(&r[44], 7); }},
      {"phase beyond 1", [](DeviceRequestBytes& r) { write_u32le(&r[36], 2); }},
      {"output size changed", [](DeviceRequestBytes& r) { write_u32le(&r[20], 4096); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<uint8_t, 2> out{};
    DeviceRequestBytes r = MarshalDeviceRequest(33, {}, out);
    // Phase 1 and two returned bytes are set on purpose: the Immediate phase and zero bytes
    // expected below then show that a mangled record's own fields are dropped.
    Answer(r, 0, 1, 2);
    c.mangle(r);
    const DeviceResult got = UnmarshalDeviceResult(r, true, out.size());
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.phase, DevicePhase::Immediate);
    EXPECT_EQ(got.bytesReturned, 0u);
  }
}
