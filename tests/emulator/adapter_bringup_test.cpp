// The adapter bring-up at start-up against the emulated adapter, described by
// the identity statements of its scenario: each case with the boxes the user
// sees, in order, and whether the adapter may be used.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/recording_host.h"
#include "driver/adapter_bringup.h"
#include "driver/driver_interface.h"
#include "emulator/adapter_identity.h"
#include "emulator/emulated_adapter.h"
#include "emulator/scenario.h"
#include "platform/chardev_device.h"
#include "platform/folders.h"
#include "support/temp_folder.h"

namespace vx::emu::test {
namespace {

// Own is a folder with the emulator's own images, Missing one without them, Empty one where both
// image files exist with no bytes.
enum class Image { Own, Missing, Empty };

struct BringUpCase {
  const char* name;
  AdapterVariant variant;
  const char* scenario;
  Image image;
  bool usable;
  std::vector<std::string> boxes;  // "caption: text"
  // Last and with a default, so that a row names a system code only when it tests one.
  uint32_t osCode = kLinuxOsCode;
};

// Points the process-wide host, program folder, device provider and parameters at this test and
// puts them back afterwards. The host is a member of the fixture, so TearDown must unset it before
// the fixture is destroyed, or the global pointer would dangle.
class AdapterBringUp : public ::testing::Test {
 protected:
  void SetUp() override {
    savedProgramDir_ = ProgramDir();
    SetProgramDirForTesting(dir_.Path().string());
    SetHost(&host_);
    ParamsWriteLock w;
    savedFpga8Bit_ = g_Parameters.Fpga8Bit;
  }
  void TearDown() override {
    {
      ParamsWriteLock w;
      g_Parameters.Fpga8Bit = savedFpga8Bit_;
    }
    DrvClose();
    SetDeviceProvider(nullptr);
    SetHost(nullptr);
    SetProgramDirForTesting(savedProgramDir_);
    g_AdapterIdentity.Set(AdapterIdentity{});
  }

  // The emulated adapter of the scenario answers the variant's two names;
  // there is no lock between opens, so every open finds it free unless the
  // scenario says it is busy.
  void Emulate(AdapterVariant variant, const std::string& text) {
    // A failed ASSERT here leaves Emulate only; the calling test runs on without a new provider.
    const ScenarioParse parsed = ParseScenario(text);
    ASSERT_TRUE(parsed.scenario) << parsed.error;
    const Scenario scenario = *parsed.scenario;
    const std::string first = variant == AdapterVariant::Usb ? "velmoran-usb" : "velmoran";
    // The captures are copies because the provider is called after Emulate has returned. Each
    // successful open builds a fresh adapter: for the USB variant velmoran-usb and velmoran-usb1
    // are found, every other name is NotFound.
    SetDeviceProvider([=](std::string_view name) -> DeviceOpenResult {
      if (name != first && name != first + "1") return {nullptr, DeviceOpenError::NotFound, {}};
      return {std::make_unique<EmulatedAdapter>(variant, scenario), DeviceOpenError::None, {}};
    });
  }
  void PlaceImages(Image image) {
    if (image == Image::Missing) return;
    ASSERT_TRUE(WriteEmulatorImagesTo(dir_.Path().string()));
    // The images are written first and then overwritten with nothing, for both variants whatever
    // the case uses.
    if (image == Image::Empty) {
      for (AdapterVariant v : {AdapterVariant::Usb, AdapterVariant::Pci})
        vx::test::WriteAll(dir_.File(std::string(ImageFileName(v))), {});
    }
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    // A message without a caption gives a text that starts with a colon, as the expected box of
    // the busy case does.
    for (const HostCall& c : host_.CallsOf(HostCall::Kind::Message)) boxes.push_back(c.caption + ": " + c.text);
    return boxes;
  }

  vx::test::TempFolder dir_;
  RecordingHost host_;
  std::string savedProgramDir_;
  uint32_t savedFpga8Bit_ = 0;
};

TEST_F(AdapterBringUp, EachCaseShowsItsBoxesAndDecidesTheAdapter) {
  const AdapterVariant usb = AdapterVariant::Usb;
  const AdapterVariant pci = AdapterVariant::Pci;
  const std::string simulationOnly = "Information: Simulation mode only!";
  // A few rows worked out: serial 035999999999 is above 4,294,967,295, the largest 32-bit value,
  // and the digits A and B of 0x01AB are not decimal, so both end as an invalid version tuple. An
  // outdated version only warns and leaves the adapter usable. System code 3 has a refusal text
  // and so shows two boxes; code 4 has an empty one and shows just the tuple error.
  const BringUpCase cases[] = {
      {"usb adapter", usb, "", Image::Own, true, {}},
      {"pci adapter", pci, "", Image::Own, true, {}},
      {"busy", usb, "busy 1", Image::Own, false,
       {": No free VELMORAN device found to connect to.", simulationOnly}},
      {"missing image", usb, "", Image::Missing, false, {"Error: FPGA Codefile not found", simulationOnly}},
      {"empty image refused", pci, "", Image::Empty, false,
       {"Error: FPGA Error: NSTATUS", simulationOnly}},
      {"empty image taken", usb, "fpga-image any", Image::Empty, true, {}},
      {"old driver", usb, "driver-version 0x0098", Image::Own, true, {"Warning: Expired driver version detected"}},
      {"old pci driver and fpga", pci, "driver-version 0x0206\nfpga-version 0x03FF", Image::Own, true,
       {"Warning: Expired driver version detected", "Warning: Expired FPGA version detected"}},
      {"old hardware", pci, "hardware-version 0x0099", Image::Own, true, {"Warning: Expired Hardware detected"}},
      {"pci serial on usb", usb, "serial 03500042", Image::Own, false, {"Error: Wrong hardware detected"}},
      {"usb serial on pci", pci, "serial 24900042", Image::Own, false, {"Error: Wrong hardware detected"}},
      {"serial of no known type", usb, "serial 99912345", Image::Own, false, {"Error: Wrong hardware detected"}},
      {"tuple without version", pci, "tuple noversion", Image::Own, false, {"Error: No valid versiontuple found"}},
      {"serial beyond 32 bits", pci, "serial 035999999999", Image::Own, false,
       {"Error: No valid versiontuple found"}},
      {"version text not digits", pci, "hardware-version 0x01AB", Image::Own, false,
       {"Error: No valid versiontuple found"}},
      {"old system", usb, "", Image::Own, false,
       {"Error: WINNT 3.5x not supported", "Error: No valid versiontuple found"}, 3},
      {"silently refused system", usb, "", Image::Own, false, {"Error: No valid versiontuple found"}, 4},
  };
  for (const BringUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    host_.Clear();
    // The adapter of the previous row must be closed, or g_hDriver could still be valid when this
    // row expects no adapter.
    DrvClose();
    Emulate(c.variant, c.scenario);
    // The emptied folder keeps images of an earlier row from reaching the missing-image row; it is
    // created again because PlaceImages writes into it.
    std::filesystem::remove_all(dir_.Path());
    std::filesystem::create_directories(dir_.Path());
    PlaceImages(c.image);
    EXPECT_EQ(BringUpAnalyzerAdapter(kMainWindow, c.osCode), c.usable);
    EXPECT_EQ(g_hDriver.Valid(), c.usable);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// Only the last box is compared, so boxes before it are allowed; the ASSERT on empty guards
// back(), which is undefined on an empty vector.
TEST_F(AdapterBringUp, AnAbsentVersionTupleIsAFailedCheck) {
  Emulate(AdapterVariant::Pci, "tuple absent");
  PlaceImages(Image::Own);
  EXPECT_FALSE(BringUpAnalyzerAdapter(kMainWindow));
  EXPECT_FALSE(g_hDriver.Valid());
  const std::vector<std::string> boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Error: No valid versiontuple found");
}

TEST_F(AdapterBringUp, NoDeviceAtAllFallsBackToSimulation) {
  // Every name is refused, so no device is ever opened and the search itself fails; unlike in the
  // busy row, the first box says that no device was found or started.
  SetDeviceProvider([](std::string_view) -> DeviceOpenResult { return {nullptr, DeviceOpenError::NotFound, {}}; });
  PlaceImages(Image::Own);
  EXPECT_FALSE(BringUpAnalyzerAdapter(kMainWindow));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{": VEL MORANTIX device not found or started!",
                                               "Information: Simulation mode only!"}));
}

// The names are tried in order; a device that opens but does not answer the
// busy-state question (/dev/null takes no driver request: ENOTTY) is passed
// over, and named once with its code in hex when no adapter is found.
TEST_F(AdapterBringUp, ADeviceThatIsNotTheDriverIsPassedOverAndNamedOnce) {
  const struct {
    const char* name;
    bool adapterBehind;  // the third name is the emulated adapter
    std::vector<std::string> boxes;
  } cases[] = {
      {"nothing else", false,
       {": VEL MORANTIX device not found or started!\n"
        "/dev/null: Unknown Error DRV 0x19 (Inappropriate ioctl for device): not a VELMORAN driver",
        "Information: Simulation mode only!"}},
      {"the adapter behind it", true, {}},
  };
  // One set of images serves both rounds, since neither changes the folder.
  PlaceImages(Image::Own);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.Clear();
    DrvClose();
    const Scenario scenario = DefaultScenario();
    const bool adapterBehind = c.adapterBehind;
    SetDeviceProvider([=](std::string_view name) -> DeviceOpenResult {
      // The name velmoran-usb opens the real /dev/null, velmoran-usb1 falls through to NotFound,
      // and velmoran is the adapter in the second case only.
      if (name == "velmoran-usb") return OpenCharDevice("null", "/dev");
      if (adapterBehind && name == "velmoran")
        return {std::make_unique<EmulatedAdapter>(AdapterVariant::Pci, scenario), DeviceOpenError::None, {}};
      return {nullptr, DeviceOpenError::NotFound, {}};
    });
    EXPECT_EQ(BringUpAnalyzerAdapter(kMainWindow), adapterBehind);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(g_DriverDeviceName.Get(), adapterBehind ? "velmoran" : "");
  }
}

// Gives each version its own value so that swapped fields would show.
TEST_F(AdapterBringUp, TheIdentityCarriesTheEmulatedVersionsAndSerial) {
  Emulate(AdapterVariant::Usb, "driver-version 0x0123\nfpga-version 0x0234\nhardware-version 0x0207\n"
                               "firmware-version 0x0311\nserial 24977001");
  PlaceImages(Image::Own);
  {
    ParamsWriteLock w;
    // Turns the FPGA access to 8 bits: mode 2 is expected below, while the COM mode stays 1.
    g_Parameters.Fpga8Bit = 1;
  }
  ASSERT_TRUE(BringUpAnalyzerAdapter(kMainWindow));
  const AdapterIdentity id = g_AdapterIdentity.Get();
  EXPECT_EQ(id.driverVersion, 0x0123);
  EXPECT_EQ(id.fpgaVersion, 0x0234);
  EXPECT_EQ(id.hwVersion, 0x0207);
  EXPECT_EQ(id.firmwareVersion, 0x0311);
  EXPECT_EQ(id.hwSerial, 24977001u);
  EXPECT_EQ(id.fpgaAccessMode, 2);  // 8-bit I/O
  EXPECT_EQ(id.comAccessMode, 1);   // 16-bit I/O
  EXPECT_EQ(id.osVersion, kLinuxOsCode);
  // None of these versions is old enough for a warning, unlike driver version 0x0098 in the table
  // above.
  EXPECT_TRUE(Boxes().empty());
}

// Three answers: nothing for a supported system, a text to show, or an empty text for a refusal
// without a box of its own, as code 4 gives.
TEST(AdapterBringUpSystem, SupportedAndRefusedSystemCodes) {
  for (uint32_t code : {1u, 2u, 8u, 9u, 10u, 11u, 12u, 14u, 15u, 16u}) EXPECT_EQ(OsRefusal(code), std::nullopt) << code;
  EXPECT_EQ(OsRefusal(3), "WINNT 3.5x not supported");
  EXPECT_EQ(OsRefusal(4), "");
  for (uint32_t code : {5u, 6u, 7u}) EXPECT_EQ(OsRefusal(code), "WIN9x/WINME not supported") << code;
  for (uint32_t code : {0u, 13u, 17u, 0xFFFFFFFFu})
    EXPECT_EQ(OsRefusal(code), "Unknown and unsupported operating system detected") << code;
}

TEST(EmulatorScenario, IdentityStatementsAreReadAndRefused) {
  const ScenarioParse ok = ParseScenario(
      "driver-version 0x0098\nfpga-version 0x0100\nhardware-version 0x0101\nfirmware-version 7\n"
      "serial 03512345\nbusy 1\ntuple noversion\nfpga-image refuse\npace 20\n");
  ASSERT_TRUE(ok.scenario) << ok.error;
  const IdentitySettings& id = ok.scenario->identity;
  EXPECT_EQ(id.driverVersion, 0x0098);
  EXPECT_EQ(id.fpgaVersion, 0x0100);
  EXPECT_EQ(id.hardwareVersion, 0x0101);
  EXPECT_EQ(id.firmwareVersion, 7);
  // The serial stays text, which keeps its leading zero.
  EXPECT_EQ(id.serial, "03512345");
  EXPECT_TRUE(id.busy);
  EXPECT_EQ(id.tuple, TupleBlock::NoVersion);
  EXPECT_EQ(id.image, ImageAcceptance::Refuse);
  EXPECT_EQ(ok.scenario->pace, 20u);
  // An empty scenario is valid and leaves the defaults.
  EXPECT_EQ(ParseScenario("").scenario->identity, IdentitySettings{});
  const struct { const char* text; const char* error; } refused[] = {
      {"driver-version 0x10000", "line 1: driver-version needs a version 0-0xFFFF"},
      {"serial 01234567890123456789012345678901", "line 1: serial needs a text of 1-31 characters"},
      {"tuple maybe", "line 1: tuple needs present, noversion or absent"},
      {"fpga-image some", "line 1: fpga-image needs own, any or refuse"},
      {"busy 2", "line 1: busy needs 0 or 1"},
      {"pace 0", "line 1: pace needs a factor 1-100"},
  };
  for (const auto& r : refused) EXPECT_EQ(ParseScenario(r.text).error, r.error) << r.text;
}

}  // namespace
}  // namespace vx::emu::test
