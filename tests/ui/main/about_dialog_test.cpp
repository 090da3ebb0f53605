// The about box's texts and its two variants.
#include "main/about_dialog.h"

#include <gtest/gtest.h>

#include "main/static_link.h"
#include "main/system_name.h"
#include "core/text_format.h"
#include "driver/adapter_identity.h"

namespace vx::ui {
namespace {

TEST(AboutTexts, VersionsSerialAndAccessModes) {
  // The low byte of a version is not printed the same way everywhere: FPGA 0x0110 shows it in
  // decimal, 0x10 = 16, as "V01.16", while hardware 0x0123 shows its hex digits, "V01.23".
  AboutValues v;
  v.versionMajor = 5;
  v.versionMinor = 2;
  v.build = 12;
  v.driverVersion = 0x0207;
  v.fpgaVersion = 0x0110;
  v.hwVersion = 0x0123;
  v.serial = 4711;
  v.pluginIf = 1;
  v.fpgaAccess = 1;
  v.comAccess = 2;
  const AboutTexts t = FormatAboutTexts(v, false, false);
  EXPECT_EQ(t.software, "V05.02.0012");
  EXPECT_EQ(t.driver, "V02.07");
  EXPECT_EQ(t.fpga, "V01.16");
  EXPECT_EQ(t.hardware, "V01.23");
  // No firmware version was set above, and a missing one reads "n.a.".
  EXPECT_EQ(t.firmware, "n.a.");
  EXPECT_EQ(t.serial, "00004711");
  EXPECT_EQ(t.pluginIf, "1");
  // FPGA access comes first, then COM access: mode 1 is 16 bit and mode 2 is 8 bit.
  EXPECT_EQ(t.access, "16 Bit I/O/8 Bit I/O");
  // The third argument overrides both modes, whatever their values.
  EXPECT_EQ(FormatAboutTexts(v, false, true).access, "n.v./n.v.");
}

TEST(AboutTexts, ZeroValuesAndFileVariant) {
  AboutValues v;
  v.osCode = 14;
  const AboutTexts t = FormatAboutTexts(v, true, false);
  // In the file variant a zero counts as not recorded. The plug-in interface is the field that
  // differs online, where 0 is printed as a number.
  for (const QString& s : {t.software, t.driver, t.hardware, t.fpga, t.serial, t.pluginIf, t.start, t.end})
    EXPECT_EQ(s, "n.a.");
  EXPECT_EQ(t.access, "n.a./n.a.");
  EXPECT_EQ(t.system, "WIN 7");
  EXPECT_EQ(FormatAboutTexts(v, false, false).pluginIf, "0") << "online the number as it is";
}

TEST(AboutTexts, TablesIndexedByFileValuesAreChecked) {
  // Codes come from files, so values on both sides of the table are tried: 0 and 17 lie just
  // outside, 0xFFFFFFFF far beyond, and each gives "?" instead of a read past the table.
  EXPECT_EQ(OsNameOf(0), "?");
  EXPECT_EQ(OsNameOf(15), "WIN 8");
  EXPECT_EQ(OsNameOf(16), "WIN 10");
  EXPECT_EQ(OsNameOf(17), "?");
  EXPECT_EQ(OsNameOf(0xFFFFFFFF), "?");
  EXPECT_EQ(AccessModeName(3), "n.a.");
  EXPECT_EQ(AccessModeName(0xFFFF), "n.a.");
}

TEST(AboutTexts, RecordingTimes) {
  AboutValues v;
  // 20,000,000 ticks make a second, so this is second 1,700,000,000. The product needs 64 bits,
  // hence the suffixes.
  v.startTicks = 1'700'000'000ull * 20'000'000ull;
  const AboutTexts t = FormatAboutTexts(v, true, false);
  EXPECT_EQ(t.start, QString::fromStdString(vx::FormatDateTime(1'700'000'000)));
  EXPECT_EQ(t.end, "n.a.");
}

TEST(AboutDialog, OnlineShowsThisSystemAndHidesTheRecordingTimes) {
  CAboutDlg dlg(nullptr, false);
  EXPECT_EQ(dlg.windowTitle(), "Versioninfo");
  EXPECT_EQ(dlg.EditText(1044), "V05.02.0000");
  EXPECT_EQ(dlg.EditText(1051), QString::fromStdString(ThisSystemName()));
  EXPECT_TRUE(dlg.EditText(1051).startsWith("Linux"));
  EXPECT_FALSE(dlg.EditShown(1047));
  EXPECT_FALSE(dlg.EditShown(1048));
  EXPECT_EQ(dlg.Link()->Link(), QLatin1String(kMakerWebAddress));
}

TEST(AboutDialog, OnlineShowsTheAdapterIdentityOfTheBringUp) {
  // The identity is global, so it is saved here and put back before the first check.
  const vx::AdapterIdentity saved = g_AdapterIdentity.Get();
  vx::AdapterIdentity adapter;
  adapter.driverVersion = 0x0207;
  adapter.fpgaVersion = 0x0312;
  adapter.hwVersion = 0x0123;
  adapter.firmwareVersion = 0x0105;
  adapter.hwSerial = 12345678;
  adapter.fpgaAccessMode = 2;
  adapter.comAccessMode = 1;
  g_AdapterIdentity.Set(adapter);
  CAboutDlg dlg(nullptr, false);
  // The dialog has to take its values while it is constructed: from here on the global holds the
  // old identity again.
  g_AdapterIdentity.Set(saved);
  EXPECT_EQ(dlg.EditText(1042), "V02.07");
  EXPECT_EQ(dlg.EditText(1050), "V03.18");
  EXPECT_EQ(dlg.EditText(1043), "V01.23");
  EXPECT_EQ(dlg.EditText(1052), "V01.05");
  EXPECT_EQ(dlg.EditText(1046), "12345678");
  EXPECT_EQ(dlg.EditText(1051), QString::fromStdString(ThisSystemName()));
  // The access text also depends on whether a USB adapter is open, which this test does not set
  // up.
  if (!UsbAdapterOpen()) {
    EXPECT_EQ(dlg.EditText(1045), "8 Bit I/O/16 Bit I/O");
  }
}

TEST(AboutDialog, FileVariantTitleAndTimes) {
  AboutValues v;
  v.osCode = 1;
  CAboutDlg dlg(v, true, false);
  EXPECT_EQ(dlg.windowTitle(), "Info (Simulation file)");
  EXPECT_EQ(dlg.EditText(1051), "WIN XP");
  EXPECT_TRUE(dlg.EditShown(1047));
  EXPECT_EQ(dlg.EditText(1047), "n.a.") << "no recorded start time";
}

}  // namespace
}  // namespace vx::ui
