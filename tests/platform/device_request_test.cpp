#include <gtest/gtest.h>

#include "platform/byte_order.h"
#include "platform/device_request.h"
#include "platform/scripted_device.h"

using namespace vx;

TEST(DeviceRequest, MarshalsFunctionBuffersAndSizes) {
  std::array<uint8_t, 2> in{0x12, 0x34};
  std::array<uint8_t, 1028> out{};
  const auto r = MarshalDeviceRequest(30, in, out);
  EXPECT_EQ(read_u32le(&r[0]), kDeviceRequestMagic);
  EXPECT_EQ(read_u32le(&r[4]), 30u);
  EXPECT_EQ(read_u64le(&r[8]), reinterpret_cast<uint64_t>(in.data()));
  EXPECT_EQ(read_u32le(&r[16]), 2u);
  EXPECT_EQ(read_u32le(&r[20]), 1028u);
  EXPECT_EQ(read_u64le(&r[24]), reinterpret_cast<uint64_t>(out.data()));
}

TEST(DeviceRequest, UnmarshalsTheDriversAnswer) {
  std::array<uint8_t, 4> out{};
  auto answered = [&](uint32_t status, uint32_t phase, uint32_t returned, uint32_t completed) {
    auto r = MarshalDeviceRequest(33, {}, out);
    write_u32le(&r[32], status);
    write_u32le(&r[36], phase);
    write_u32le(&r[40], returned);
    write_u32le(&r[44], completed);
    return r;
  };
  auto ok = UnmarshalDeviceResult(answered(0, 0, 2, 1), true, out.size());
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.bytesReturned, 2u);
  auto failed = UnmarshalDeviceResult(answered(0xE0050446, 1, 0, 1), false, out.size());
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.status, 0xE0050446u);
  EXPECT_EQ(failed.phase, DevicePhase::Completion);
  // More bytes than the buffer holds are never reported.
  EXPECT_EQ(UnmarshalDeviceResult(answered(0, 0, 99, 1), true, out.size()).bytesReturned, 4u);
  // A record the driver did not fill in is an immediate failure.
  auto untouched = UnmarshalDeviceResult(answered(0, 1, 0, 0), true, out.size());
  EXPECT_FALSE(untouched.ok);
  EXPECT_EQ(untouched.phase, DevicePhase::Immediate);
}

TEST(ScriptedDevice, AnswersFromItsScriptAndRecords) {
  ScriptedDevice dev;
  dev.Queue(23, {{true, 0, DevicePhase::Immediate, 0}, {0x05, 0x02}});
  dev.Queue(23, {{false, 0xE005040C, DevicePhase::Immediate, 0}, {}});
  std::array<uint8_t, 2> out{};
  auto first = dev.Request(23, {}, out);
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.bytesReturned, 2u);
  EXPECT_EQ(out[0], 0x05);
  auto second = dev.Request(23, {}, out);
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.status, 0xE005040Cu);
  EXPECT_TRUE(dev.Request(23, {}, out).ok);  // default answer
  EXPECT_EQ(dev.CountOf(23), 3u);
}
