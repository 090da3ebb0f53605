// What the emulated adapter says about itself: driver, FPGA and hardware
// versions, access modes, the USB version answer, the PCI version tuple
// block, and the emulator's own FPGA images.
#pragma once

#include <array>
#include <cstdint>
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

// The 12-byte S_DRV_VERSIONS answer.
std::array<uint8_t, kDrvVersionsSize> UsbVersionsAnswer();
// The 256-byte version tuple block: a level-1 version tuple (0x15) behind a
// device tuple, then the end tuple 0xFF.
std::array<uint8_t, kDrvVersionTupleSize> PciVersionTuple();

// FPGA images: the emulator's own header, never a real adapter's image.
inline constexpr std::string_view kImageMagic = "VELMORANTIX EMULATOR FPGA IMAGE\n";
std::vector<uint8_t> EmulatorImage(AdapterVariant v);
// True when image (the bytes behind DrvInit's 8-bit flag) is the emulator's
// image for this variant.
bool IsEmulatorImage(std::span<const uint8_t> image, AdapterVariant v);
// Image file name of the variant: "arc249.rbf" (USB) or "arc035.rbf" (PCI).
std::string_view ImageFileName(AdapterVariant v);
// Writes both images into folder (WriteFileAtomically). False and an error
// text on failure.
bool WriteEmulatorImagesTo(const std::string& folder, std::string* error = nullptr);

}  // namespace vx::emu
