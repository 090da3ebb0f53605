// The adapter's identity, read at bring-up from the emulated adapters, and in
// the header of a file recorded by an online run.
#include <cstdio>
#include <memory>

#include "emulator/adapter_identity.h"
#include "emulator/online_fixture.h"
#include "files/record_file.h"
#include "files/record_file_names.h"
#include "support/temp_folder.h"

namespace vx::emu::test {
namespace {

TEST_F(OnlineRunTest, ARecordedFileCarriesTheEmulatedAdaptersIdentity) {
  vx::test::TempFolder dir;
  const std::string path = dir.File("identity.qar");
  // A fixed name with automatic naming off, so that the file can be opened by this path
  // afterwards.
  SetParamText(g_Parameters.RecordFileName, path);
  g_Parameters.RecordAutoName = 0;
  recordToFile_ = true;
  Connect(DefaultScenario());
  ASSERT_TRUE(RunFor(20));
  // Stops the run before the file is read back.
  Stop();

  // fopen may give null; the unique_ptr then skips fclose, and the ASSERT ends the test.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  ASSERT_TRUE(file);
  S_FILE_INFO info{};
  NodeMapTable nodeMap{};
  ASSERT_TRUE(ParseRecordFileHeader(file.get(), info, nodeMap));
  EXPECT_EQ(info.DriverVersion, DriverVersion(AdapterVariant::Usb));
  EXPECT_EQ(info.FpgaVersion, FpgaVersion(AdapterVariant::Usb));
  EXPECT_EQ(info.FpgaAccess, 1);  // 16-bit I/O
  EXPECT_EQ(info.ComAccess, 1);
  EXPECT_EQ(info.Serial, 24900042u);
  // Ties the number above to the constant: a changed kUsbSerial stops the build here instead of
  // failing at run time.
  static_assert(kUsbSerial == "24900042");
  EXPECT_EQ(info.HardwareVersion, kHardwareVersion);
  EXPECT_EQ(info.OsCode, kLinuxOsCode);
}

TEST(AdapterIdentityBringUp, BothEmulatedAdaptersAreIdentified) {
  RecordingHost host;
  SetHost(&host);
  // Serials are compared as numbers, so leading zeros are gone; writing one here would make the
  // literal octal.
  const struct { AdapterVariant variant; const char* device; uint32_t serial; } cases[] = {
      {AdapterVariant::Usb, "velmoran-usb", 24900042}, {AdapterVariant::Pci, "velmoran", 3500042}};
  for (const auto& c : cases) {
    // Opens each adapter directly, without the device provider and its search by name.
    DrvOpen(std::make_unique<EmulatedAdapter>(c.variant, DefaultScenario()), c.device);
    ASSERT_TRUE(DrvInit(EmulatorImage(c.variant), false, kMainWindow));
    const auto id = ReadAdapterIdentity(kMainWindow);
    // Closed before the ASSERT, so that an identity that could not be read leaves no adapter open.
    DrvClose();
    ASSERT_TRUE(id) << c.device;
    EXPECT_EQ(id->hwSerial, c.serial);
    EXPECT_EQ(id->hwVersion, kHardwareVersion);
    EXPECT_EQ(id->driverVersion, DriverVersion(c.variant));
    EXPECT_EQ(id->fpgaVersion, FpgaVersion(c.variant));
    EXPECT_EQ(id->fpgaAccessMode, 1);
    EXPECT_EQ(id->comAccessMode, 1);
  }
  SetHost(nullptr);
}

}  // namespace
}  // namespace vx::emu::test
