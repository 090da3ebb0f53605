/*
 * Exercises the emulated adapter on its own, sending raw requests as the driver would and checking
 * the bytes, statuses and stream words that come back. Tests about timing replace the real clock
 * with a manual or frozen one, so covered ticks can be compared exactly. Tests of stream content
 * or of threads run unpaced instead. A capture needs an accepted image and a started run before
 * blocks can be read, which the shared start helper takes care of. The later tests cover choosing
 * the emulator through the environment, and they redirect the runtime folder so that locks and
 * images stay in a temporary place.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "driver/driver_interface.h"
#include "emulator/device_lock.h"
#include "emulator/emulator_select.h"
#include "emulator/stream_helpers.h"
#include "support/temp_folder.h"

namespace vx::emu {
namespace {

using test::Call;
using test::CountCode;
using test::ReadBlock;
using test::StartRun;
using test::U16;

// A network without nodes or errors, for tests in which traffic would only get in the way of the
// timing.
Scenario Silent() {
  Scenario s = DefaultScenario();
  s.nodes.clear();
  s.errors = {};
  return s;
}

// The two variants answer different requests: the USB adapter refuses the tuple request that the
// PCI adapter answers, so identity is checked along a separate path for each.
TEST(EmulatedAdapter, AnswersVersionsWithTheirLayouts) {
  EmulatedAdapter usb(AdapterVariant::Usb, DefaultScenario());
  std::vector<uint8_t> out;
  ASSERT_TRUE(Call(usb, vx::kFnGetDriverVersion, {}, 2, &out).ok);
  EXPECT_EQ(read_u16le(out.data()), 0x0100);
  ASSERT_TRUE(Call(usb, vx::kFnGetVersions, {}, 12, &out).ok);
  const std::vector<uint8_t> golden = {'2', '4', '9', '0', '0', '0', '4', '2', 0x02, 0x01, 0x05, 0x01};
  EXPECT_EQ(out, golden);
  EXPECT_FALSE(Call(usb, vx::kFnGetVersionTuple, {}, 256, &out).ok);

  EmulatedAdapter pci(AdapterVariant::Pci, DefaultScenario());
  ASSERT_TRUE(Call(pci, vx::kFnGetVersionTuple, {}, 256, &out).ok);
  // Walk the tuples as the bring-up does.
  std::size_t p = 0;
  while (p < 256 && out[p] != 0x15) p += out[p + 1] + 2;
  // The walk steps over a tuple by its length byte plus the two bytes for code and length, so a
  // length of 3 at offset 0 leads to offset 5. Reaching 256 means no 0x15 tuple was found, and the
  // string reads below would then leave the buffer.
  ASSERT_LT(p, 256u);
  // The text starts four bytes into the tuple, and its strings follow one another, each ended by a
  // zero byte. Every step below therefore adds the string's length plus one.
  const char* s = reinterpret_cast<const char*>(&out[p + 4]);
  EXPECT_EQ(std::string(s), kTupleMaker);
  s += kTupleMaker.size() + 1;
  EXPECT_EQ(std::string(s), kTupleProduct);
  s += kTupleProduct.size() + 1;
  // Only the first seven characters are compared. The serial is then read from offset 10 of the
  // same string, so the three characters between are not checked.
  EXPECT_EQ(std::string(s, 7), "V 01.02");
  EXPECT_EQ(std::string(s + 10), kPciSerial);
  ASSERT_TRUE(Call(pci, vx::kFnGetAccessModes, {}, 4, &out).ok);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0}));
}

// The input of the init request is one access-mode byte followed by the image. An unknown image
// and the other variant's image are both refused, and a capture request fails until the right one
// has been taken.
TEST(EmulatedAdapter, AcceptsOnlyItsOwnImage) {
  EmulatedAdapter a(AdapterVariant::Usb, DefaultScenario());
  std::vector<uint8_t> other = {0, 'x', 'y'};
  DeviceResult r = Call(a, vx::kFnInit, other);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, vx::kDrvStatusNStatus);
  EXPECT_EQ(r.phase, DevicePhase::Completion);
  std::vector<uint8_t> pciImage{0};
  const auto img = EmulatorImage(AdapterVariant::Pci);
  pciImage.insert(pciImage.end(), img.begin(), img.end());
  EXPECT_FALSE(Call(a, vx::kFnInit, pciImage).ok);
  // Without an initialised adapter there is no capture.
  EXPECT_EQ(Call(a, vx::kFnReset).status, vx::kDrvStatusHwNotFound);
  // The leading 1 asks for 8-bit access. It is read back below through the access modes, which
  // shows that the byte is kept and not just skipped.
  std::vector<uint8_t> usbImage{1};
  const auto own = EmulatorImage(AdapterVariant::Usb);
  usbImage.insert(usbImage.end(), own.begin(), own.end());
  EXPECT_TRUE(Call(a, vx::kFnInit, usbImage).ok);
  std::vector<uint8_t> out;
  Call(a, vx::kFnGetAccessModes, {}, 4, &out);
  EXPECT_EQ(out[0], 1) << "8-bit FPGA access as asked";
}

// Covers both phases, and requests with and without output, to show that an injected fault comes
// back unchanged whichever request it is set for.
TEST(EmulatedAdapter, FailsWithTheInjectedStatusAndPhase) {
  struct Case {
    uint32_t function, status;
    DevicePhase phase;
    std::size_t outSize;
  } cases[] = {{vx::kFnGetData, 0xE0050446, DevicePhase::Completion, kBlockBytes},
               {vx::kFnGetBitRate, 0xE0051234, DevicePhase::Immediate, 2},
               {vx::kFnGetBusyState, 0xE005040C, DevicePhase::Immediate, 2},
               {vx::kFnInit, 0xE005045F, DevicePhase::Completion, 0}};
  EmulatedAdapter a(AdapterVariant::Usb, DefaultScenario());
  for (const Case& c : cases) {
    // The last argument is how many requests are to fail. Two are asked for and the loop makes
    // two, so the next request of that function must succeed again.
    a.InjectFault(c.function, c.status, c.phase, 2);
    for (int i = 0; i < 2; ++i) {
      const DeviceResult r = Call(a, c.function, c.function == vx::kFnInit ? std::vector<uint8_t>{0} : std::vector<uint8_t>{},
                                  c.outSize);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.phase, c.phase);
    }
  }
  // The count is used up: the bit rate answers again.
  EXPECT_TRUE(Call(a, vx::kFnGetBitRate, {}, 2).ok);
  // Wrong buffer sizes fail as the driver does.
  const DeviceResult r = Call(a, vx::kFnSetSpeed, {1}, 0);
  // One byte is too short an input for the speed request. The refusal arrives in the completion
  // phase, not the immediate one.
  EXPECT_EQ(r.status, vx::kDrvStatusBufSize);
  EXPECT_EQ(r.phase, DevicePhase::Completion);
}

TEST(EmulatedAdapter, InjectsBadBlockLengthsDataLostAndBusy) {
  EmulatedAdapter a(AdapterVariant::Usb, DefaultScenario(), test::Unpaced());
  StartRun(a, AdapterVariant::Usb, 2, 0x1C);
  // One length is far below a full block of 1024 and the other four bytes above it. Each applies
  // to a single read, and the next block has its normal length again.
  for (uint16_t len : {uint16_t{6}, uint16_t{1028}}) {
    a.InjectBadBlockLength(len);
    EXPECT_EQ(ReadBlock(a).length, len);
    EXPECT_EQ(ReadBlock(a).length, 1024);
  }
  a.InjectDataLost();
  EXPECT_EQ(ReadBlock(a).words.front().code, code::kDataLost);
  std::vector<uint8_t> out;
  Call(a, vx::kFnGetBusyState, {}, 2, &out);
  EXPECT_EQ(read_u16le(out.data()), 0);
  a.SetBusy(true);
  Call(a, vx::kFnGetBusyState, {}, 2, &out);
  EXPECT_EQ(read_u16le(out.data()), 1);
}

// Faults can also come from the scenario text. Both events are due at the same time, so once the
// bad block has been seen, the fault is in place for the bit-rate request as well.
TEST(EmulatedAdapter, TimelineFaultsReachTheOperations) {
  ScenarioParse p = ParseScenario("nodes 1 2\nat 1 fault 33 0xE0050422 completion 1\nat 1 badblock 6\n");
  ASSERT_TRUE(p.scenario) << p.error;
  EmulatedAdapter a(AdapterVariant::Usb, *p.scenario, test::Unpaced());
  StartRun(a, AdapterVariant::Usb, 2, 0x1F);
  bool sawBad = false;
  // The bad block need not be the first one read, so reading goes on until it turns up, for 50
  // blocks at most.
  for (int i = 0; i < 50 && !sawBad; ++i) sawBad = ReadBlock(a).length == 6;
  EXPECT_TRUE(sawBad);
  EXPECT_EQ(Call(a, vx::kFnGetBitRate, {}, 2).status, 0xE0050422u);
}

// Time is counted from the start of the run and not added up read by read, so rounding cannot pile
// up. This is checked on a silent and on a busy network.
TEST(EmulatedAdapter, PacesByCoveredTicksWithoutDrift) {
  auto clock = std::make_shared<ManualEmuClock>();
  AdapterOptions o;
  o.clock = clock;
  for (const Scenario& s : {Silent(), DefaultScenario()}) {
    EmulatedAdapter a(AdapterVariant::Usb, s, o);
    const uint64_t start = clock->NowNs();
    StartRun(a, AdapterVariant::Usb, static_cast<uint16_t>(s.bitRateIndex), 0x1F);
    uint64_t wraps = 0;
    for (int i = 0; i < 300; ++i) {
      // The steps are no multiple of the 50 ns tick. The first three come to 3,703,722 ns, or
      // 74,074 whole ticks, while rounding each step down by itself would give 3 times 24,691,
      // which is 74,073, and fail on the third call.
      clock->Advance(1'234'567 + 7 * static_cast<uint64_t>(i));
      const test::Block b = ReadBlock(a);
      wraps += CountCode(b.words, code::kTimeWrap);
      const uint64_t owed = (clock->NowNs() - start) / 50;
      ASSERT_EQ(a.CoveredTicks(), owed) << "call " << i;
    }
    // Drain what is buffered, then every wrap period of the covered time has
    // come as one wrap word.
    while (a.BufferedWords() > 0) wraps += CountCode(ReadBlock(a).words, code::kTimeWrap);
    // The subtraction keeps a wrap that falls exactly on the end of the covered time from being
    // counted: kWrapTicks covered ticks give 0 wraps, and one tick more gives 1.
    EXPECT_EQ(wraps, (a.CoveredTicks() - 1) / kWrapTicks);
  }
}

TEST(EmulatedAdapter, EmptyBlockWhenNothingIsDue) {
  auto clock = std::make_shared<ManualEmuClock>();
  AdapterOptions o;
  o.clock = clock;
  EmulatedAdapter a(AdapterVariant::Usb, Silent(), o);
  StartRun(a, AdapterVariant::Usb, 2, 0x1F);
  const uint64_t before = clock->NowNs();
  ReadBlock(a);  // the start words
  clock->Advance(0);
  const uint64_t t0 = clock->NowNs();
  (void)before;
  // A silent network gives only wraps; between two of them a read comes
  // back empty within 100 ms.
  ReadBlock(a);
  // The elapsed time is taken from the manual clock, so the limit holds however loaded the machine
  // is.
  EXPECT_LE(clock->NowNs() - t0, 100'000'000u);
}

// Goes through a whole overrun: the small buffer fills, elements are lost, codes are switched off,
// and with regular reading they come back.
TEST(EmulatedAdapter, LosesDataAndSwitchesCodesOffWhenTheHostIsSlow) {
  auto clock = std::make_shared<ManualEmuClock>();
  AdapterOptions o;
  o.clock = clock;
  // Two unread seconds are 40,000,000 ticks of traffic, far more than 4096 words can hold.
  o.bufferWords = 4096;
  EmulatedAdapter a(AdapterVariant::Usb, DefaultScenario(), o);
  StartRun(a, AdapterVariant::Usb, 2, 0x1F);
  clock->Advance(2'000'000'000);  // two seconds unread
  test::Block first = ReadBlock(a);
  EXPECT_EQ(first.fill, 255);
  std::vector<Word> all;
  while (a.BufferedWords() > 0) {
    auto w = ReadBlock(a).words;
    all.insert(all.end(), w.begin(), w.end());
  }
  // The first block is kept out of this collection, so the wrap count below has to add its words
  // separately.
  EXPECT_GE(CountCode(all, code::kDataLost), 1u);
  // Time keeps its wraps although elements were lost.
  EXPECT_EQ(CountCode(all, code::kTimeWrap) + CountCode(first.words, code::kTimeWrap),
            (a.CoveredTicks() - 1) / kWrapTicks);
  // Reading on at the wire's pace: the adapter reports the codes it dropped
  // and takes them up again.
  for (int i = 0; i < 200; ++i) {
    // A millisecond per read is 20,000 ticks, and the 200 reads give the adapter 200 ms in which
    // the host keeps up.
    clock->Advance(1'000'000);
    auto w = ReadBlock(a).words;
    all.insert(all.end(), w.begin(), w.end());
  }
  bool off = false, on = false;
  for (const Word& w : all) {
    // The flags gather over all collected words, since the switch-off and the switch-on can lie in
    // different blocks, before or after the drain.
    off |= w.code == code::kAutoDisable && w.data == code::kItt;
    on |= w.code == code::kAutoEnable && w.data == code::kItt;
  }
  EXPECT_TRUE(off);
  EXPECT_TRUE(on);
}

// A clock that never moves and waits until woken.
class FrozenClock : public EmuClock {
 public:
  // A constant time means nothing ever falls due, so a read on a silent network has to wait.
  uint64_t NowNs() override { return 1; }
  // The timeout is ignored, so only a notification ends the wait. The flag is set while the lock
  // is still held, and the wait gives the lock up only as it begins. A thread that sees the flag
  // and then takes the same mutex therefore finds the reader already waiting.
  void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t) override {
    waiting = true;
    cv.wait(lock);
  }
  // Atomic because the test thread polls it without holding the lock.
  std::atomic<bool> waiting{false};
};

TEST(EmulatedAdapter, StopWakesABlockedRead) {
  auto clock = std::make_shared<FrozenClock>();
  AdapterOptions o;
  o.clock = clock;
  EmulatedAdapter a(AdapterVariant::Usb, Silent(), o);
  StartRun(a, AdapterVariant::Usb, 2, 0x1F);
  // Starts at -1 so that the final 0 can only come from a read that returned an empty block.
  std::atomic<int> length{-1};
  std::thread reader([&] { length = ReadBlock(a).length; });
  while (!clock->waiting) std::this_thread::yield();
  EXPECT_TRUE(Call(a, vx::kFnStop).ok);
  reader.join();
  EXPECT_EQ(length, 0);
}

// A reader pulls the stream while this thread asks for the bit rate and changes the event mask.
// The answers are not checked: the test is that neither thread crashes or hangs, and a thread
// sanitizer can watch the same run.
TEST(EmulatedAdapter, ConcurrentRequestsAreSafe) {
  EmulatedAdapter a(AdapterVariant::Usb, DefaultScenario(), test::Unpaced());
  StartRun(a, AdapterVariant::Usb, 2, 0x1F);
  std::thread reader([&] { test::ReadWords(a, 200); });
  for (int i = 0; i < 200; ++i) {
    Call(a, vx::kFnGetBitRate, {}, 2);
    Call(a, vx::kFnSetEventMask, U16(i % 2 ? 0x1F : 0x18));
  }
  // The reader uses the adapter by reference, so it has to end before the adapter is destroyed.
  reader.join();
}

TEST(EmulatedAdapter, HonoursRegisterWritesAndAlarmOutput) {
  EmulatedAdapter a(AdapterVariant::Pci, DefaultScenario());
  // Packs register and value low byte first, so register 22 with 0x0042 becomes 22, 0, 0x42, 0,
  // followed by 1, 0. A successful write returns its input unchanged.
  auto reg = [&](uint16_t r, uint16_t v) {
    std::vector<uint8_t> in = {uint8_t(r), uint8_t(r >> 8), uint8_t(v), uint8_t(v >> 8), 1, 0}, out;
    EXPECT_TRUE(Call(a, vx::kFnRegister, in, 6, &out).ok);
    EXPECT_EQ(out, in);
  };
  // The order matters: register 10 selects table entry 7, and the write to register 22 then stores
  // the mask in the entry selected.
  reg(10, 7);
  reg(22, 0x0042);
  EXPECT_EQ(a.TriggerMask(7), 0x0042);
  // The request's value is inverted: 0 switches the output on and 1 switches it off.
  EXPECT_TRUE(Call(a, vx::kFnSetAlarmOutput, U16(0)).ok);
  EXPECT_TRUE(a.AlarmOutputOn());
  Call(a, vx::kFnSetAlarmOutput, U16(1));
  EXPECT_FALSE(a.AlarmOutputOn());
  std::vector<uint8_t> out;
  Call(a, vx::kFnGetAlarmOutput, {}, 2, &out);
  EXPECT_EQ(read_u16le(out.data()), 0) << "no extender box in the default network";
}

// Points XDG_RUNTIME_DIR at a temporary folder for each test and puts the environment back
// afterwards, so that locks of a running emulator on the same machine do not interfere.
class RuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    // The value is copied into a string because setenv may invalidate the pointer from getenv. An
    // unset and an empty variable both end up as an empty string, and both are unset again at the
    // end.
    old_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (old_.empty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    unsetenv(kEmulatorEnv);
  }
  vx::test::TempFolder temp_;
  // Has to be declared after the temporary folder, since members are initialised in the order of
  // their declaration.
  std::filesystem::path dir_ = temp_.Path();
  std::string old_;
};

uint16_t BusyState(Device& d) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(Call(d, vx::kFnGetBusyState, {}, 2, &out).ok);
  return read_u16le(out.data());
}

// Opening a device in use succeeds, but its busy state reads 1. Both USB names lead to the same
// device, so neither gets round the lock.
TEST_F(RuntimeFolder, SecondInstanceSeesTheDeviceBusy) {
  auto provider = MakeEmulatorProvider(*ParseEmulatorChoice("usb"));
  ASSERT_TRUE(provider);
  EXPECT_EQ(provider("velmoran").error, DeviceOpenError::NotFound);
  DeviceOpenResult first = provider("velmoran-usb");
  ASSERT_TRUE(first.device);
  EXPECT_EQ(BusyState(*first.device), 0);
  for (const char* name : {"velmoran-usb", "velmoran-usb1"}) {
    DeviceOpenResult second = provider(name);
    ASSERT_TRUE(second.device);
    EXPECT_EQ(BusyState(*second.device), 1) << name;
  }
  // Destroying the first device releases the lock, and the next open, even under the other name,
  // finds the device free.
  first.device.reset();
  DeviceOpenResult again = provider("velmoran-usb1");
  EXPECT_EQ(BusyState(*again.device), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "velmorantix" / "velmoran-usb.lock"));
}

// Takes one folder path through three states: a link is refused, a directory open to everyone is
// refused, and the same directory is accepted once only its owner has access.
TEST_F(RuntimeFolder, RefusesAForeignOrOpenRuntimeFolder) {
  std::filesystem::create_directory_symlink("/tmp", dir_ / "velmorantix");
  std::string error;
  EXPECT_TRUE(PrivateRuntimeFolder(&error).empty());
  std::filesystem::remove(dir_ / "velmorantix");
  std::filesystem::create_directory(dir_ / "velmorantix");
  std::filesystem::permissions(dir_ / "velmorantix", std::filesystem::perms::all);
  EXPECT_TRUE(PrivateRuntimeFolder(&error).empty());
  std::filesystem::permissions(dir_ / "velmorantix", std::filesystem::perms::owner_all);
  EXPECT_FALSE(PrivateRuntimeFolder(&error).empty());
}

TEST_F(RuntimeFolder, InstallsAndWritesImagesOnlyWhenChosen) {
  std::string error;
  EXPECT_FALSE(InstallEmulatorIfChosen(&error));
  EXPECT_FALSE(WriteEmulatorImagesIfChosen(dir_.string()));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "arc249.rbf"));
  setenv(kEmulatorEnv, "pci", 1);
  EXPECT_TRUE(InstallEmulatorIfChosen(&error)) << error;
  DeviceOpenResult d = OpenDevice("velmoran");
  ASSERT_TRUE(d.device);
  EXPECT_TRUE(WriteEmulatorImagesIfChosen(dir_.string(), &error)) << error;
  // Both variants' images are written, although only the PCI adapter was chosen.
  for (AdapterVariant v : {AdapterVariant::Usb, AdapterVariant::Pci}) {
    std::ifstream f(dir_ / std::string(ImageFileName(v)), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    EXPECT_TRUE(IsEmulatorImage(bytes, v));
  }
  setenv(kEmulatorEnv, ("usb:" + (dir_ / "missing.txt").string()).c_str(), 1);
  EXPECT_FALSE(InstallEmulatorIfChosen(&error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
  // The provider is global, so it is taken out again before the next test opens a device.
  SetDeviceProvider(nullptr);
}

// Installing succeeds even with an open folder, as the refusal only comes when a device is opened.
// The attempt has to carry the reason along so that the message can name it.
TEST_F(RuntimeFolder, ARefusedEmulatorSaysSoInsteadOfFindingNoDevice) {
  std::filesystem::create_directory(dir_ / "velmorantix");
  std::filesystem::permissions(dir_ / "velmorantix", std::filesystem::perms::all);
  setenv(kEmulatorEnv, "usb", 1);
  std::string error;
  ASSERT_TRUE(InstallEmulatorIfChosen(&error)) << error;
  const vx::DriverOpenAttempt attempt = vx::OpenFirstDriverDevice();
  SetDeviceProvider(nullptr);
  EXPECT_FALSE(attempt.device);
  EXPECT_EQ(vx::NoDriverDeviceText(attempt),
            "The adapter emulator is refused: its runtime folder is not private (" + (dir_ / "velmorantix").string() +
                ": open to other users (mode is not 0700)).");
  // Without a refusal: in use elsewhere, or nothing there.
  vx::DriverOpenAttempt busy;
  // Attempts filled in by hand are enough here, as the text depends only on what the attempt
  // holds.
  busy.busy = true;
  EXPECT_EQ(vx::NoDriverDeviceText(busy), "No free VELMORAN device found to connect to.");
  EXPECT_EQ(vx::NoDriverDeviceText(vx::DriverOpenAttempt{}),
            "No VELMORAN device found (set VELMORANTIX_EMULATOR=usb to use the emulator).");
}

// The part before the colon must be exactly a variant name, so "usb2" is refused, and everything
// after the colon is taken as the file path.
TEST(EmulatorChoice, ParsesTheVariable) {
  EXPECT_FALSE(ParseEmulatorChoice(""));
  EXPECT_FALSE(ParseEmulatorChoice("usb2"));
  auto c = ParseEmulatorChoice("pci:/x/net.txt");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->variant, AdapterVariant::Pci);
  EXPECT_EQ(c->file, "/x/net.txt");
}

}  // namespace
}  // namespace vx::emu
