// The texts of the about box.
#include "main/about_texts.h"

#include <array>

#include "core/text_format.h"
#include "driver/adapter_identity.h"
#include "driver/driver_interface.h"
#include "files/record_file.h"
#include "main/system_name.h"

namespace vx::ui {

namespace {

// One tick is 50 ns, so 20,000,000 make a second.
constexpr uint64_t kTicksPerSecond = 20'000'000;
constexpr uint8_t kProgramMajor = 5;
constexpr uint8_t kProgramMinor = 2;
constexpr uint16_t kProgramBuild = 0;
constexpr uint32_t kPluginInterfaceVersion = 1;

// Indexed by the stored code, so entries must keep their places and new ones go at the end. Entry
// 0 also serves codes outside the table.
constexpr std::array<const char*, 17> kOsNames = {
    "?",        "WIN XP",     "WIN 2000",   "WIN NT 3.5x", "WIN NT 4.0", "WIN 95",
    "WIN 98",   "WIN ME",     "WIN VISTA",  "WIN XP64",    "WIN 2003",   "WIN 2008",
    "WIN 2008R2", "WIN 2012R2", "WIN 7",    "WIN 8",       "WIN 10"};

constexpr std::array<const char*, 3> kAccessModeNames = {"n.a.", "16 Bit I/O", "8 Bit I/O"};

// 0 stands for no time. The division drops the part of a second: 30,000,000 ticks become second 1.
QString TimeText(uint64_t ticks) {
  if (ticks == 0) return QStringLiteral("n.a.");
  return QString::fromStdString(vx::FormatDateTime(static_cast<int64_t>(ticks / kTicksPerSecond)));
}

}  // namespace

// Both bytes are shown in decimal: 0x0A10 gives "V10.16". The hardware version is formatted
// differently, see FormatAboutTexts.
QString VersionWordText(uint16_t version) {
  if (version == 0) return QStringLiteral("n.a.");
  return QString::asprintf("V%02u.%02u", unsigned(version >> 8), unsigned(version & 0xFF));
}

// Code 14 gives "WIN 7" and 16 "WIN 10"; 17 is past the end and gives "?".
QString OsNameOf(uint32_t code) {
  return QLatin1String(code < kOsNames.size() ? kOsNames[code] : kOsNames[0]);
}

// Mode 2 gives "8 Bit I/O", mode 3 is past the end and gives "n.a.".
QString AccessModeName(uint32_t mode) {
  return QLatin1String(mode < kAccessModeNames.size() ? kAccessModeNames[mode] : kAccessModeNames[0]);
}

AboutTexts FormatAboutTexts(const AboutValues& v, bool simulationFile, bool usbDevice) {
  AboutTexts t;
  // The build number alone does not count as a version: 0.0 with build 7 is "n.a.", while 5.2 with
  // build 0 is "V05.02.0000".
  t.software = (v.versionMajor == 0 && v.versionMinor == 0)
                   ? QStringLiteral("n.a.")
                   : QString::asprintf("V%02u.%02u.%04u", unsigned(v.versionMajor),
                                       unsigned(v.versionMinor), unsigned(v.build));
  // The hardware version holds four decimal digits, one in each 4-bit group
  // (0x0123 is version 01.23): shown as hex digits.
  t.hardware = v.hwVersion == 0 ? QStringLiteral("n.a.")
                                : QString::asprintf("V%02X.%02X", unsigned(v.hwVersion >> 8),
                                                    unsigned(v.hwVersion & 0xFF));
  t.driver = VersionWordText(v.driverVersion);
  t.fpga = VersionWordText(v.fpgaVersion);
  t.firmware = VersionWordText(v.firmwareVersion);
  // A system name wins over the code. FileAboutValues leaves the name empty, so a record file's
  // system is named from its stored code.
  t.system = v.systemName.isEmpty() ? OsNameOf(v.osCode) : v.systemName;
  // Without USB, modes 1 and 2 give "16 Bit I/O/8 Bit I/O".
  t.access = usbDevice ? QStringLiteral("n.v./n.v.")
                       : AccessModeName(v.fpgaAccess) + QLatin1Char('/') + AccessModeName(v.comAccess);
  // Padded to eight digits: 1234 is shown as "00001234".
  t.serial = v.serial == 0 ? QStringLiteral("n.a.") : QString::asprintf("%08u", unsigned(v.serial));
  // A 0 is "n.a." only for a record file; online it would be printed as "0".
  t.pluginIf = (simulationFile && v.pluginIf == 0) ? QStringLiteral("n.a.") : QString::number(v.pluginIf);
  t.start = TimeText(v.startTicks);
  t.end = TimeText(v.endTicks);
  return t;
}

// Leaves both tick values at 0, which TimeText turns into "n.a."; the dialog hides those two rows
// in this variant.
AboutValues OnlineAboutValues() {
  AboutValues v;
  v.versionMajor = kProgramMajor;
  v.versionMinor = kProgramMinor;
  v.build = kProgramBuild;
  v.pluginIf = kPluginInterfaceVersion;
  // The adapter's identity as the bring-up stored it.
  const vx::AdapterIdentity adapter = g_AdapterIdentity.Get();
  v.hwVersion = adapter.hwVersion;
  v.driverVersion = adapter.driverVersion;
  v.fpgaVersion = adapter.fpgaVersion;
  v.firmwareVersion = adapter.firmwareVersion;
  v.fpgaAccess = adapter.fpgaAccessMode;
  v.comAccess = adapter.comAccessMode;
  v.serial = adapter.hwSerial;
  // Used only when ThisSystemName gives an empty text.
  v.osCode = adapter.osVersion;
  v.systemName = QString::fromStdString(ThisSystemName());
  return v;
}

AboutValues FileAboutValues(const S_FILE_INFO& info) {
  AboutValues v;
  v.versionMajor = info.VersionMajor;
  v.versionMinor = info.VersionMinor;
  v.build = info.Build;
  v.hwVersion = info.HardwareVersion;
  v.driverVersion = info.DriverVersion;
  v.fpgaVersion = info.FpgaVersion;
  v.firmwareVersion = info.FirmwareVersion;
  v.fpgaAccess = info.FpgaAccess;
  v.comAccess = info.ComAccess;
  v.serial = info.Serial;
  v.pluginIf = info.PluginIfVersion;
  v.osCode = info.OsCode;
  v.startTicks = info.StartTime;
  v.endTicks = info.EndTime;
  return v;
}

// The match is case-sensitive, and an empty device name counts as not USB.
bool UsbAdapterOpen() {
  return QString::fromStdString(g_DriverDeviceName.Get()).contains(QLatin1String("usb"));
}

}  // namespace vx::ui
