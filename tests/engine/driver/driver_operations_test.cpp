/*
 * Runs the driver operations against a scripted device and checks both sides: the request each one
 * sends (function number, input bytes, output size) and what it makes of the answer. DriverTest
 * opens a fresh device before each test; answers are queued per function number, and a function
 * with none queued succeeds here. The failure tests then check the box, its owner, the caller's
 * variable and whether the device stays open. The plain tests at the end need no open device: they
 * cover the order of device names, the packed words and the byte layout of the records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/driver/driver_fixture.h"

using namespace vx;
using vx::test::DriverTest;

namespace {

using Bytes = std::vector<uint8_t>;

// The members in and outSize are what the recorded request must hold; the name only labels a
// failing case in the trace.
struct OperationCase {
  const char* name;
  std::function<bool()> call;
  uint32_t function;
  Bytes in;
  std::size_t outSize;
};

// Values the operations deliver, checked after the table has run.
struct Outputs {
  // The lambdas in the table capture one Outputs by reference, so it has to outlive the whole
  // loop.
  uint16_t driverVersion = 0, fpgaVersion = 0, bitRate = 0, fpgaMode = 0, comMode = 0, busy = 0;
  uint32_t alarmState = 0;
  std::array<uint8_t, kDrvVersionTupleSize> tuples{};
  S_DRV_VERSIONS versions;
  S_DRV_DATA_BLOCK block;
};

}  // namespace

TEST_F(DriverTest, EachOperationSendsItsFunctionInputAndOutputSize) {
  Outputs o;
  const Bytes image = {0xAA, 0xBB, 0xCC};
  // Words go out low byte first: SpeedWord(3, 2) is 0x0032 and is sent as 32 00. DrvInit puts one
  // byte ahead of the image, 1 for 8-bit and 0 for 16-bit. The alarm output word is inverted: on
  // sends 0 and off sends 1. The 1028 bytes of DrvGetData are a four-byte header and 1024 bytes of
  // payload.
  const std::vector<OperationCase> cases = {
      {"DrvGetDriverVersion", [&] { return DrvGetDriverVersion(o.driverVersion, kMainWindow); }, 23, {}, 2},
      {"DrvGetFpgaVersion", [&] { return DrvGetFpgaVersion(o.fpgaVersion, kMainWindow); }, 24, {}, 2},
      {"DrvSetSpeed", [&] { return DrvSetSpeed(SpeedWord(3, 2), kMainWindow); }, 25, {0x32, 0x00}, 0},
      {"DrvSetEventMask", [&] { return DrvSetEventMask(EventMaskWord(true, false, true, true), kMainWindow); },
       27, {0x3D, 0x00}, 0},
      {"DrvGetData", [&] { return DrvGetData(o.block, kMainWindow); }, 30, {}, 1028},
      {"DrvInit 8-bit", [&] { return DrvInit(image, true, kMainWindow); }, 31, {1, 0xAA, 0xBB, 0xCC}, 0},
      {"DrvInit 16-bit", [&] { return DrvInit(image, false, kMainWindow); }, 31, {0, 0xAA, 0xBB, 0xCC}, 0},
      {"DrvDeinit", [&] { return DrvDeinit(kMainWindow); }, 32, {}, 0},
      {"DrvGetBitRate", [&] { return DrvGetBitRate(o.bitRate, kNoOwner); }, 33, {}, 2},
      {"DrvReset", [&] { return DrvReset(kMainWindow); }, 35, {}, 0},
      {"DrvGetAccessModes", [&] { return DrvGetAccessModes(o.fpgaMode, o.comMode, kMainWindow); }, 37, {}, 4},
      {"DrvGetVersionTuple", [&] { return DrvGetVersionTuple(o.tuples); }, 39, {}, 256},
      {"DrvStop", [&] { return DrvStop(kMainWindow); }, 40, {}, 0},
      {"DrvGetAlarmOutput", [&] { return DrvGetAlarmOutput(&o.alarmState, kMainWindow); }, 41, {}, 2},
      {"DrvSetAlarmOutput on", [&] { return DrvSetAlarmOutput(true); }, 42, {0x00, 0x00}, 0},
      {"DrvSetAlarmOutput off", [&] { return DrvSetAlarmOutput(false); }, 42, {0x01, 0x00}, 0},
      {"DrvGetBusyState", [&] { return DrvGetBusyState(o.busy); }, 43, {}, 2},
      {"DrvGetVersions", [&] { return DrvGetVersions(o.versions); }, 44, {}, 12},
  };

  device_->Queue(23, Answer({0x05, 0x02}));
  device_->Queue(24, Answer({0x34, 0x12}));
  // FillLevel is at byte 0 and Length at byte 2, followed from byte 4 by four-byte words with the
  // code first and the data next; Length 8 therefore covers the two words filled here.
  Bytes block(1028, 0);
  block[0] = 0x80;
  block[2] = 8;
  block[4] = ELEM_ITT;
  block[5] = 0x7F;
  block[8] = ELEM_TIME_WRAP;
  device_->Queue(30, Answer(block));
  device_->Queue(33, Answer({0x04, 0x00}));
  device_->Queue(37, Answer({0x01, 0x00, 0x00, 0x00}));
  Bytes tuples(256);
  // Each byte holds its own position, so a shifted or cut copy would show at index 255.
  for (std::size_t i = 0; i < tuples.size(); ++i) tuples[i] = static_cast<uint8_t>(i);
  device_->Queue(39, Answer(tuples));
  device_->Queue(41, Answer({0x00, 0x00}));
  device_->Queue(43, Answer({0x01, 0x00}));
  // Eight serial characters without a terminator, then 05 01 for hardware version 0x0105 and 10 00
  // for firmware version 0x0010.
  device_->Queue(44, Answer({'2', '4', '9', '0', '0', '1', '2', '3', 0x05, 0x01, 0x10, 0x00}));

  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = device_->Requests().size();
    EXPECT_TRUE(c.call());
    const auto requests = device_->Requests();
    // Exactly one request per call is allowed, which also makes back() the request of this case.
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().function, c.function);
    EXPECT_EQ(requests.back().in, c.in);
    EXPECT_EQ(requests.back().outSize, c.outSize);
  }
  EXPECT_TRUE(host_.Boxes().empty());

  EXPECT_EQ(o.driverVersion, 0x0205);
  EXPECT_EQ(o.fpgaVersion, 0x1234);
  EXPECT_EQ(o.block.FillLevel, 0x80);
  EXPECT_EQ(o.block.Length, 8);
  EXPECT_EQ(o.block.WordAt(0).Code, ELEM_ITT);
  EXPECT_EQ(o.block.WordAt(0).Data, 0x7F);
  EXPECT_EQ(o.block.WordAt(1).Code, ELEM_TIME_WRAP);
  EXPECT_EQ(o.bitRate, 4);
  EXPECT_EQ(o.fpgaMode, 1);
  EXPECT_EQ(o.comMode, 0);
  EXPECT_EQ(o.tuples[255], 255);
  EXPECT_EQ(o.alarmState, 1u);  // word 0: no extender box
  EXPECT_EQ(o.busy, 1);
  EXPECT_EQ(SerialNumberText(o.versions), "24900123");
  EXPECT_EQ(o.versions.HardwareVersion, 0x0105);
  EXPECT_EQ(o.versions.FirmwareVersion, 0x0010);
}

TEST_F(DriverTest, FailuresShowTheirBoxWithTheTableOwner) {
  struct Case {
    const char* name;
    std::function<bool()> call;
    uint32_t function;
    OwnerToken owner;
    const char* text;
  };
  uint16_t word = 0;
  S_DRV_VERSIONS versions;
  std::array<uint8_t, kDrvVersionTupleSize> tuples{};
  // The first two operations take an owner and must pass it on; the other four have no such
  // parameter and must show their box with kNoOwner.
  const std::vector<Case> cases = {
      {"DrvGetDriverVersion", [&] { return DrvGetDriverVersion(word, 5); }, 23, 5, "Unknown Error DRV e0050999"},
      {"DrvStop", [&] { return DrvStop(5); }, 40, 5, "Unknown Error ST e0050999"},
      {"DrvSetAlarmOutput", [&] { return DrvSetAlarmOutput(true); }, 42, kNoOwner, "Unknown Error ST e0050999"},
      {"DrvGetBusyState", [&] { return DrvGetBusyState(word); }, 43, kNoOwner, "Unknown Error DRV e0050999"},
      {"DrvGetVersions", [&] { return DrvGetVersions(versions); }, 44, kNoOwner, "Unknown ErrorGET_VERSIONS e0050999"},
      {"DrvGetVersionTuple", [&] { return DrvGetVersionTuple(tuples); }, 39, kNoOwner, "Unknown Error GETTUPLE e0050999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->Queue(c.function, Fail(0xE0050999, DevicePhase::Completion));
    EXPECT_FALSE(c.call());
    const auto boxes = host_.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, c.text);
    EXPECT_EQ(boxes.back().caption, "Error");
    EXPECT_EQ(boxes.back().owner, c.owner);
  }
  // Completion failures of these operations leave the device open, whereas DrvInit closes it on
  // such a failure unless it is the COM20022 warning.
  EXPECT_TRUE(g_hDriver.Valid());
}

TEST_F(DriverTest, GetBitRateFailureReadsAsNoneDetected) {
  // Starts as a value the failure must overwrite with kBitRateNone.
  uint16_t code = 7;
  device_->Queue(kFnGetBitRate, Fail(0xE0050999, DevicePhase::Immediate));
  EXPECT_FALSE(DrvGetBitRate(code, kNoOwner));
  EXPECT_EQ(code, kBitRateNone);
  ASSERT_EQ(host_.Boxes().size(), 1u);
  EXPECT_EQ(host_.Boxes()[0].text, "Unknown ErrorBR2 e0050999");
}

TEST_F(DriverTest, AlarmOutputStateFollowsTheWordAndSurvivesAFailure) {
  std::atomic<uint32_t> state{0};
  // Word 0 gives state 1 and word 1 gives state 2, which keeps 0 apart as the result without a
  // device.
  device_->Queue(kFnGetAlarmOutput, Answer({0x01, 0x00}));
  EXPECT_TRUE(DrvGetAlarmOutput(state, kMainWindow));
  EXPECT_EQ(state.load(), 2u);
  device_->Queue(kFnGetAlarmOutput, Fail(kDrvStatusBufSize, DevicePhase::Completion));
  EXPECT_FALSE(DrvGetAlarmOutput(state, kMainWindow));
  EXPECT_EQ(state.load(), 2u);
  EXPECT_EQ(host_.Boxes().back().text, "Internal Error (bufsize)");
}

TEST_F(DriverTest, WithoutDeviceNothingIsAskedAndOnlyResetShowsABox) {
  DrvClose();
  EXPECT_FALSE(g_hDriver.Valid());
  uint32_t state = 2;
  EXPECT_FALSE(DrvGetAlarmOutput(&state, kMainWindow));
  // With no device this overload sets the state to 0; the failed request of the test above left
  // the atomic one unchanged.
  EXPECT_EQ(state, 0u);
  uint16_t word = 0;
  EXPECT_FALSE(DrvGetDriverVersion(word, kMainWindow));
  EXPECT_FALSE(DrvStop(kMainWindow));
  EXPECT_FALSE(DrvInit(std::vector<uint8_t>(4), false, kMainWindow));
  EXPECT_TRUE(host_.Boxes().empty());

  EXPECT_FALSE(DrvReset(kMainWindow));
  const auto boxes = host_.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid Drv Handle");
  EXPECT_EQ(boxes[0].caption, "ERR");
  EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
  EXPECT_EQ(boxes[0].owner, kMainWindow);
}

TEST_F(DriverTest, InitWarningSucceedsAndOtherCompletionFailuresCloseTheDevice) {
  const std::vector<uint8_t> image(16, 0x5A);
  device_->Queue(kFnInit, Fail(kDrvStatusCom20022, DevicePhase::Completion));
  EXPECT_TRUE(DrvInit(image, false, kMainWindow));
  EXPECT_TRUE(g_hDriver.Valid());
  ASSERT_EQ(host_.Boxes().size(), 1u);
  EXPECT_EQ(host_.Boxes()[0].text, "COM20022 failed! Transmit function disabled");
  EXPECT_EQ(host_.Boxes()[0].caption, "Warning");

  device_->Queue(kFnInit, Fail(kDrvStatusSram, DevicePhase::Immediate));
  EXPECT_FALSE(DrvInit(image, false, kMainWindow));
  EXPECT_TRUE(g_hDriver.Valid());  // an immediate failure leaves the device open

  // This case comes last because it closes the device; nothing would be left to answer a further
  // DrvInit.
  device_->Queue(kFnInit, Fail(kDrvStatusHwNotFound, DevicePhase::Completion));
  EXPECT_FALSE(DrvInit(image, false, kMainWindow));
  EXPECT_FALSE(g_hDriver.Valid());
  EXPECT_EQ(host_.Boxes().back().text, "Analyzer hardware not found or defective");
}

TEST_F(DriverTest, InitRefusesAnOversizedImageWithoutSendingIt) {
  // The limit itself is accepted; one byte more is refused before a request goes out, so the count
  // stays at 1.
  EXPECT_TRUE(DrvInit(std::vector<uint8_t>(kDrvMaxImageSize, 1), false, kMainWindow));
  EXPECT_FALSE(DrvInit(std::vector<uint8_t>(kDrvMaxImageSize + 1, 1), false, kMainWindow));
  EXPECT_EQ(device_->CountOf(kFnInit), 1u);
  // kDrvMaxInitSize is the largest image plus the leading 8-bit/16-bit byte.
  EXPECT_EQ(device_->Requests().back().in.size(), kDrvMaxInitSize);
  // The refusal is reported as an immediate Init failure, and that status has no text for Init,
  // hence the unknown error.
  EXPECT_EQ(host_.Boxes().back().text, "Unknown ErrorINIT2 e0050422");
  EXPECT_TRUE(g_hDriver.Valid());
}

TEST_F(DriverTest, GetDataDecodesOnlyTheReturnedBytes) {
  struct Case {
    const char* name;
    Bytes out;          // bytes the device delivers
    uint32_t returned;  // bytes it reports
    uint16_t length;
    bool lengthValid;
  };
  Bytes claimsMore(1028, 0xEE);
  claimsMore[2] = 0x00;
  claimsMore[3] = 0x10;  // Length 4,096
  // Three bytes stop one short of the header, so Length reads as 0 and not 0x00EE. A Length of
  // 4,096 exceeds the 1024-byte payload: it is kept as received, LengthValid turns false and
  // WholeWords stays within kBlockWords.
  const std::vector<Case> cases = {
      {"nothing returned", {}, 0, 0, true},
      {"three bytes", Bytes(1028, 0xEE), 3, 0, true},
      {"Length beyond the payload", claimsMore, 1028, 0x1000, false},
      {"empty block", {0x10, 0x00, 0x00, 0x00}, 4, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->Queue(kFnGetData, ScriptedAnswer{DeviceResult{true, 0, DevicePhase::Immediate, c.returned}, c.out});
    S_DRV_DATA_BLOCK block;
    ASSERT_TRUE(DrvGetData(block, kMainWindow));
    EXPECT_EQ(block.Length, c.length);
    EXPECT_EQ(block.LengthValid(), c.lengthValid);
    EXPECT_LE(block.WholeWords(), kBlockWords);
  }
}

TEST_F(DriverTest, DeviceNameDecidesTheVariantAndIsKeptBounded) {
  EXPECT_TRUE(DrvIsUsbAdapter());
  EXPECT_EQ(g_DriverDeviceName.Get(), "velmoran-usb");
  Open("velmoran1");
  EXPECT_FALSE(DrvIsUsbAdapter());
  Open(std::string(100, 'x'));
  EXPECT_EQ(g_DriverDeviceName.Get(), std::string(63, 'x'));
  DrvClose();
  EXPECT_EQ(g_DriverDeviceName.Get(), "");
}

TEST(DriverOpen, NamesAreTriedInOrderAndBusyIsReported) {
  std::vector<std::string> tried;
  SetDeviceProvider([&](std::string_view name) {
    tried.emplace_back(name);
    DeviceOpenResult r;
    // A busy name does not end the search; the flag stays set even though a later name opens.
    if (name == "velmoran-usb1") r.error = DeviceOpenError::Busy;
    if (name == "velmoran") {
      r.device = std::make_unique<ScriptedDevice>();
      r.error = DeviceOpenError::None;
    }
    return r;
  });
  DriverOpenAttempt attempt = OpenFirstDriverDevice();
  // The search ends at the first device that opens, so the fourth name, tried further down, is
  // missing here.
  EXPECT_EQ(tried, (std::vector<std::string>{"velmoran-usb", "velmoran-usb1", "velmoran"}));
  EXPECT_NE(attempt.device, nullptr);
  EXPECT_EQ(attempt.name, "velmoran");
  EXPECT_TRUE(attempt.busy);

  tried.clear();
  SetDeviceProvider([&](std::string_view name) {
    tried.emplace_back(name);
    return DeviceOpenResult{};
  });
  attempt = OpenFirstDriverDevice();
  EXPECT_EQ(tried.size(), 4u);
  EXPECT_EQ(tried.back(), "velmoran1");
  EXPECT_EQ(attempt.device, nullptr);
  EXPECT_FALSE(attempt.busy);
  // The provider captures tried by reference, so it has to be removed before the vector goes out
  // of scope.
  SetDeviceProvider(nullptr);
}

TEST(DriverWords, SpeedAndEventMask) {
  EXPECT_EQ(SpeedWord(0, 2), 0x02);
  // The first argument goes to the upper four bits and the second to the lower four: 5 and 9 give
  // 0x59.
  EXPECT_EQ(SpeedWord(5, 9), 0x59);
  EXPECT_EQ(SpeedWord(1, 0x12), 0x12);  // the index keeps to its four bits
  // 0x18 is set whatever the flags are; the second flag adds 0x02, and all four together add 0x27.
  EXPECT_EQ(EventMaskWord(false, false, false, false), 0x18);
  EXPECT_EQ(EventMaskWord(true, true, true, true), 0x3F);
  EXPECT_EQ(EventMaskWord(false, true, false, false), 0x1A);
}

TEST(DriverRecords, GoldenBytes) {
  EXPECT_EQ(WriteDrvRegister({20, 0xBEEF, 1}), (DrvRegisterBytes{20, 0, 0xEF, 0xBE, 1, 0}));
  const S_DRV_REGISTER r = ReadDrvRegister(DrvRegisterBytes{8, 0, 0x34, 0x12, 1, 0});
  EXPECT_EQ(r.Register, 8);
  EXPECT_EQ(r.Value, 0x1234);
  EXPECT_EQ(r.Operation, 1);

  S_DRV_VERSIONS v;
  std::memcpy(v.SerialNumber, "03512345", 8);
  v.HardwareVersion = 0x0201;
  v.FirmwareVersion = 0x0304;
  const DrvVersionsBytes bytes = WriteDrvVersions(v);
  EXPECT_EQ(bytes, (DrvVersionsBytes{'0', '3', '5', '1', '2', '3', '4', '5', 0x01, 0x02, 0x04, 0x03}));
  const S_DRV_VERSIONS back = ReadDrvVersions(bytes);
  EXPECT_EQ(SerialNumberText(back), "03512345");
  EXPECT_EQ(back.HardwareVersion, 0x0201);
  // A short answer reads as zeros, never past its end.
  const S_DRV_VERSIONS shortAnswer = ReadDrvVersions(std::span<const uint8_t>(bytes).first(9));
  // Nine bytes end after the low byte of the hardware version, so 0x0201 comes back as 0x0001.
  EXPECT_EQ(shortAnswer.HardwareVersion, 0x0001);
  EXPECT_EQ(shortAnswer.FirmwareVersion, 0);
}
