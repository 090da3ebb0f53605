// What the emulated adapter says about itself: driver, FPGA and hardware
// versions, access modes, the USB version answer, the PCI version tuple
// block, and the emulator's own FPGA images.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver_codes.h"

namespace vx::emu {

enum class AdapterVariant { Usb, Pci };

// Function numbers and status codes are those of platform/driver_codes.h;
// a function the emulated variant does not have fails with this status.
inline constexpr uint32_t kStatusBadFunction = 0xE0050010;

uint16_t DriverVersion(AdapterVariant v);   // USB 0x0100, PCI 0x0300
uint16_t FpgaVersion(AdapterVariant v);     // USB 0x0110, PCI 0x0410
inline constexpr uint16_t kHardwareVersion = 0x0102;  // "01.02"
inline constexpr uint16_t kFirmwareVersion = 0x0105;
// Serial numbers: the first three digits are the hardware type.
inline constexpr std::string_view kUsbSerial = "24900042";
inline constexpr std::string_view kPciSerial = "03500042";
// The two strings the version tuple must carry (maker, product).
inline constexpr std::string_view kTupleMaker = "BROMAK AG";
inline constexpr std::string_view kTupleProduct = "VELMORAN ARCNET ANALYZER";
inline constexpr std::string_view kTupleVersionText = "V 01.02";

// What the version tuple block of the PCI/PCMCIA adapter holds.
enum class TupleBlock {
  Present,    // a level-1 version tuple (0x15) behind a device tuple
  NoVersion,  // the device tuple only: no level-1 version tuple
  Absent,     // the request fails (the adapter has no version tuple)
};

// How DrvInit treats the image behind the 8-bit flag.
enum class ImageAcceptance {
  Own,     // only the emulator's image of the variant (the default)
  Any,     // any bytes, an empty image included
  Refuse,  // every image fails with "FPGA Error: NSTATUS"
};

// The emulated adapter's identity; a value not given takes the variant's
// default above. A scenario file sets it (docs/emulator.md).
struct IdentitySettings {
  std::optional<uint16_t> driverVersion;
  std::optional<uint16_t> fpgaVersion;
  std::optional<uint16_t> hardwareVersion;
  std::optional<uint16_t> firmwareVersion;
  std::optional<std::string> serial;  // digits; at most 8 on USB, 31 on PCI
  bool busy = false;                  // DrvGetBusyState answers busy from the start
  TupleBlock tuple = TupleBlock::Present;
  ImageAcceptance image = ImageAcceptance::Own;

  bool operator==(const IdentitySettings&) const = default;
};

uint16_t DriverVersion(AdapterVariant v, const IdentitySettings& s);
uint16_t FpgaVersion(AdapterVariant v, const IdentitySettings& s);
uint16_t HardwareVersion(const IdentitySettings& s);
std::string Serial(AdapterVariant v, const IdentitySettings& s);
// The version text of the tuple: "V " and the hardware version as "01.02".
std::string TupleVersionText(const IdentitySettings& s);

// The 12-byte S_DRV_VERSIONS answer (the serial cut to its 8 characters).
std::array<uint8_t, kDrvVersionsSize> UsbVersionsAnswer(const IdentitySettings& s = {});
// The 256-byte version tuple block: a level-1 version tuple (0x15) behind a
// device tuple, then the end tuple 0xFF; NoVersion leaves the level-1 tuple
// out. A serial too long for the block is cut where the block ends.
std::array<uint8_t, kDrvVersionTupleSize> PciVersionTuple(const IdentitySettings& s = {});

// FPGA images: the emulator's own header, never a real adapter's image.
inline constexpr std::string_view kImageMagic = "VELMORANTIX EMULATOR FPGA IMAGE\n";
std::vector<uint8_t> EmulatorImage(AdapterVariant v);
// True when image (the bytes behind DrvInit's 8-bit flag) is the emulator's
// image for this variant.
bool IsEmulatorImage(std::span<const uint8_t> image, AdapterVariant v);
// Whether DrvInit takes the image under the acceptance setting.
bool ImageAccepted(std::span<const uint8_t> image, AdapterVariant v, ImageAcceptance acceptance);
// Image file name of the variant: "arc249.rbf" (USB) or "arc035.rbf" (PCI).
std::string_view ImageFileName(AdapterVariant v);
// Writes both images into folder (WriteFileAtomically). False and an error
// text on failure.
bool WriteEmulatorImagesTo(const std::string& folder, std::string* error = nullptr);

}  // namespace vx::emu
