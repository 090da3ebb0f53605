/*
 * Supplies the version numbers, serials, identity blocks and FPGA image files of the emulated USB
 * and PCI adapters. The lookups that take settings return the override if one is set and the
 * variant's default otherwise, and both block builders draw on them. EmulatorImage is used both to
 * write the image files and to check an image, so the two agree on the leading text. Nothing here
 * keeps state between calls.
 */
#include "emulator/adapter_identity.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/file_io.h"

namespace vx::emu {

uint16_t DriverVersion(AdapterVariant v) { return v == AdapterVariant::Usb ? 0x0100 : 0x0300; }
// EmulatorImage uses this overload, so an fpgaVersion override does not change the version line in
// the image.
uint16_t FpgaVersion(AdapterVariant v) { return v == AdapterVariant::Usb ? 0x0110 : 0x0410; }

uint16_t DriverVersion(AdapterVariant v, const IdentitySettings& s) {
  return s.driverVersion.value_or(DriverVersion(v));
}
uint16_t FpgaVersion(AdapterVariant v, const IdentitySettings& s) { return s.fpgaVersion.value_or(FpgaVersion(v)); }
uint16_t HardwareVersion(const IdentitySettings& s) { return s.hardwareVersion.value_or(kHardwareVersion); }
// An override holding an empty string still counts as set and is returned as it is.
std::string Serial(AdapterVariant v, const IdentitySettings& s) {
  return s.serial.value_or(std::string(v == AdapterVariant::Usb ? kUsbSerial : kPciSerial));
}

// High byte first, each as two hex digits: 0x0123 becomes "V 01.23".
std::string TupleVersionText(const IdentitySettings& s) {
  const uint16_t hw = HardwareVersion(s);
  char text[16];
  std::snprintf(text, sizeof text, "V %02x.%02x", hw >> 8, hw & 0xFF);
  return text;
}

// Serial in bytes 0 to 7, hardware version at 8, firmware version at 10, both little-endian. A
// short serial is followed by zeros; one of eight or more characters is cut to eight and has no
// terminator.
std::array<uint8_t, kDrvVersionsSize> UsbVersionsAnswer(const IdentitySettings& s) {
  std::array<uint8_t, kDrvVersionsSize> a{};
  const std::string serial = Serial(AdapterVariant::Usb, s);
  std::memcpy(a.data(), serial.data(), std::min<std::size_t>(serial.size(), 8));
  write_u16le(&a[8], HardwareVersion(s));
  write_u16le(&a[10], s.firmwareVersion.value_or(kFirmwareVersion));
  return a;
}

std::array<uint8_t, kDrvVersionTupleSize> PciVersionTuple(const IdentitySettings& s) {
  std::array<uint8_t, kDrvVersionTupleSize> b{};
  // Whatever is not written later stays 0xFF and reads as an end tuple; the early return below
  // relies on this.
  b.fill(0xFF);
  std::size_t p = 0;
  // Device tuple (code 0x01), skipped by the reader.
  const uint8_t device[] = {0x01, 0x03, 0xD9, 0x01, 0xFF};
  // The second byte counts the three after it, so the next tuple starts at offset 5.
  for (uint8_t x : device) b[p++] = x;
  if (s.tuple == TupleBlock::NoVersion) return b;  // the end tuple follows
  // Level-1 version tuple: major, minor, maker, product, version text, and
  // the serial 10 bytes after the version text's start.
  const std::size_t start = p;
  b[p++] = 0x15;
  b[p++] = 0;  // link, filled below
  b[p++] = 0x04;
  b[p++] = 0x01;
  // Strings past the block's end are cut there (a hostile block for tests).
  auto put = [&](std::string_view text) {
    for (char c : text)
      if (p < b.size()) b[p++] = static_cast<uint8_t>(c);
    if (p < b.size()) b[p++] = 0;
  };
  put(kTupleMaker);
  put(kTupleProduct);
  // Base for the serial's fixed place: "V 01.23" and its zero take 8 bytes, so two more zeros are
  // added to reach 10.
  const std::size_t versionAt = p;
  put(TupleVersionText(s));
  while (p < versionAt + 10 && p < b.size()) b[p++] = 0;
  put(Serial(AdapterVariant::Pci, s));
  if (p < b.size()) b[p++] = 0xFF;
  // Counts the bytes after the link itself, so it must be set before the end tuple is added. With
  // start 5 and p 50 it is 43, and 5 + 2 + 43 leads back to 50.
  b[start + 1] = static_cast<uint8_t>(std::min<std::size_t>(p - start - 2, 0xFF));
  if (p < b.size()) b[p++] = 0xFF;  // end tuple
  return b;
}

std::string_view ImageFileName(AdapterVariant v) {
  return v == AdapterVariant::Usb ? "arc249.rbf" : "arc035.rbf";
}

std::vector<uint8_t> EmulatorImage(AdapterVariant v) {
  std::string text(kImageMagic);
  text += v == AdapterVariant::Usb ? "type 249\n" : "type 035\n";
  char version[32];
  std::snprintf(version, sizeof version, "version %04x\n", FpgaVersion(v));
  text += version;
  text += "This image configures only the VELMORANTIX adapter emulator.\n";
  std::vector<uint8_t> image(text.begin(), text.end());
  image.resize(4096, 0);
  return image;
}

bool IsEmulatorImage(std::span<const uint8_t> image, AdapterVariant v) {
  const std::vector<uint8_t> own = EmulatorImage(v);
  // "type 249\n" is 9 characters. The version line lies beyond the compared part, so an image with
  // another version still matches, but one of the other variant does not.
  const std::size_t head = kImageMagic.size() + 9;  // magic and the type line
  // The size test comes first so that memcmp does not read past a short image.
  return image.size() >= head && std::memcmp(image.data(), own.data(), head) == 0;
}

bool ImageAccepted(std::span<const uint8_t> image, AdapterVariant v, ImageAcceptance acceptance) {
  switch (acceptance) {
    case ImageAcceptance::Own: return IsEmulatorImage(image, v);
    case ImageAcceptance::Any: return true;
    case ImageAcceptance::Refuse: return false;
  }
  return false;
}

// Stops at the first failure; a USB image already written stays in the folder if the PCI one
// fails. The error pointer may be null.
bool WriteEmulatorImagesTo(const std::string& folder, std::string* error) {
  for (AdapterVariant v : {AdapterVariant::Usb, AdapterVariant::Pci}) {
    const std::string path = folder + "/" + std::string(ImageFileName(v));
    if (!WriteFileAtomically(path, EmulatorImage(v))) {
      if (error) *error = path + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace vx::emu
