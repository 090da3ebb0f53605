#include "emulator/adapter_identity.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/file_io.h"

namespace vx::emu {

uint16_t DriverVersion(AdapterVariant v) { return v == AdapterVariant::Usb ? 0x0100 : 0x0300; }
uint16_t FpgaVersion(AdapterVariant v) { return v == AdapterVariant::Usb ? 0x0110 : 0x0410; }

std::array<uint8_t, kDrvVersionsSize> UsbVersionsAnswer() {
  std::array<uint8_t, kDrvVersionsSize> a{};
  std::memcpy(a.data(), kUsbSerial.data(), 8);
  write_u16le(&a[8], kHardwareVersion);
  write_u16le(&a[10], kFirmwareVersion);
  return a;
}

std::array<uint8_t, kDrvVersionTupleSize> PciVersionTuple() {
  std::array<uint8_t, kDrvVersionTupleSize> b{};
  b.fill(0xFF);
  std::size_t p = 0;
  // Device tuple (code 0x01), skipped by the reader.
  const uint8_t device[] = {0x01, 0x03, 0xD9, 0x01, 0xFF};
  for (uint8_t x : device) b[p++] = x;
  // Level-1 version tuple: major, minor, maker, product, version text, and
  // the serial 10 bytes after the version text's start.
  const std::size_t start = p;
  b[p++] = 0x15;
  b[p++] = 0;  // link, filled below
  b[p++] = 0x04;
  b[p++] = 0x01;
  auto put = [&](std::string_view s) {
    for (char c : s) b[p++] = static_cast<uint8_t>(c);
    b[p++] = 0;
  };
  put(kTupleMaker);
  put(kTupleProduct);
  const std::size_t versionAt = p;
  put(kTupleVersionText);
  while (p < versionAt + 10) b[p++] = 0;
  put(kPciSerial);
  b[p++] = 0xFF;
  b[start + 1] = static_cast<uint8_t>(p - start - 2);
  b[p++] = 0xFF;  // end tuple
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
  const std::size_t head = kImageMagic.size() + 9;  // magic and the type line
  return image.size() >= head && std::memcmp(image.data(), own.data(), head) == 0;
}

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
