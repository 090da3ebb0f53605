// The texts of the about box: versions, access modes, serial number, system
// and recording times, for this adapter or as a record file stored them.
#pragma once

#include <QString>
#include <cstdint>

struct S_FILE_INFO;

namespace vx::ui {

struct AboutValues {
  uint8_t versionMajor = 0;
  uint8_t versionMinor = 0;
  uint16_t build = 0;
  uint16_t hwVersion = 0;
  uint16_t driverVersion = 0;
  uint16_t fpgaVersion = 0;
  uint16_t firmwareVersion = 0;
  uint16_t fpgaAccess = 0;  // 0 n.a., 1 16 Bit I/O, 2 8 Bit I/O
  uint16_t comAccess = 0;
  uint32_t serial = 0;
  uint32_t pluginIf = 0;
  uint32_t osCode = 0;
  QString systemName;       // this machine's system (online); empty: by osCode
  uint64_t startTicks = 0;  // 50 ns ticks since 1970
  uint64_t endTicks = 0;
};

struct AboutTexts {
  QString software, hardware, driver, fpga, firmware, system, access, serial, pluginIf, start, end;
};

// simulationFile: the record file's variant ("n.a." for a plug-in interface
// version 0); usbDevice: the adapter open now is a USB adapter.
AboutTexts FormatAboutTexts(const AboutValues& v, bool simulationFile, bool usbDevice);

// "V%02u.%02u" of the high and low byte, "n.a." for 0.
QString VersionWordText(uint16_t version);
// The name of an operating-system code of a record file ("?" to "WIN 10";
// "?" for a code outside the table).
QString OsNameOf(uint32_t code);
// The name of an access mode ("n.a." outside the table).
QString AccessModeName(uint32_t mode);

// This program, this machine and the adapter brought up (online variant).
AboutValues OnlineAboutValues();
// What the record file stored.
AboutValues FileAboutValues(const S_FILE_INFO& info);
// The name of the adapter device open now contains "usb".
bool UsbAdapterOpen();

}  // namespace vx::ui
