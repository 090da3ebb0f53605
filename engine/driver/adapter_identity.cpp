/*
 * Gathers the identity of the open adapter: driver and FPGA versions, access modes, serial number
 * and hardware version. ReadAdapterIdentity stops at the first read that fails. Its last step
 * takes the serial and hardware version from the versions answer on a USB adapter, and from a
 * parsed version tuple otherwise. Both routes end in the same two text parsers, so they accept the
 * same formats.
 */
#include "driver/adapter_identity.h"

#include <cstdio>

#include "driver/driver_interface.h"

vx::LockedValue<vx::AdapterIdentity> g_AdapterIdentity;

namespace vx {

// The two leading spaces put the digits at positions 2, 3, 5 and 6, where HardwareVersionFromText
// reads them: 0x0123 gives "  01.23".
std::string HardwareVersionText(uint16_t hwVersion) {
  char text[16];
  std::snprintf(text, sizeof text, "  %02x.%02x", hwVersion >> 8, hwVersion & 0xFF);
  return text;
}

// Packs four decimal digits into four nibbles, so "  01.23" gives 0x0123. A hex letter is refused,
// and the character at position 4 is not checked.
std::optional<uint16_t> HardwareVersionFromText(std::string_view versionText) {
  if (versionText.size() < 7) return std::nullopt;
  uint16_t v = 0;
  for (std::size_t i : {2u, 3u, 5u, 6u}) {
    const char c = versionText[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = static_cast<uint16_t>((v << 4) | (c - '0'));
  }
  return v;
}

// Takes the leading digits only: "123A" gives 123, and a text without a leading digit gives 0, not
// a failure.
std::optional<uint32_t> SerialFromText(std::string_view serialText) {
  uint32_t v = 0;
  for (char c : serialText) {
    if (c < '0' || c > '9') break;
    const uint32_t digit = static_cast<uint32_t>(c - '0');
    // Tests before multiplying, so v cannot wrap: after 429496729 a digit 5 still fits, a 6 is
    // refused.
    if (v > (UINT32_MAX - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

// The trip through text refuses a version with a nibble above 9. The identity is written only once
// both values have parsed.
bool TakeUsbVersions(AdapterIdentity& identity, const S_DRV_VERSIONS& versions) {
  const auto serial = SerialFromText(SerialNumberText(versions));
  const auto hw = HardwareVersionFromText(HardwareVersionText(versions.HardwareVersion));
  if (!serial || !hw) return false;
  identity.hwSerial = *serial;
  identity.hwVersion = *hw;
  identity.firmwareVersion = versions.FirmwareVersion;
  return true;
}

namespace {

// The zero-terminated string at pos, at most max characters taken; nothing
// when it does not end inside the block.
std::optional<std::string> StringAt(std::span<const uint8_t> b, std::size_t pos, std::size_t max) {
  std::string s;
  for (std::size_t p = pos; p < b.size(); ++p) {
    if (b[p] == 0) return s;
    if (s.size() < max) s.push_back(static_cast<char>(b[p]));
  }
  return std::nullopt;
}

}  // namespace

std::optional<VersionTupleTexts> ParseVersionTuple(std::span<const uint8_t> tuples) {
  constexpr uint8_t kLevel1Version = 0x15;
  // Each tuple is a code byte, a length byte and that many data bytes, hence the step of length
  // plus 2.
  std::size_t p = 0;
  while (p + 1 < tuples.size() && tuples[p] != kLevel1Version) p += tuples[p + 1] + 2u;
  if (p + 1 >= tuples.size()) return std::nullopt;
  std::size_t at = p + 4;
  const auto maker = StringAt(tuples, at, 255);
  if (!maker || *maker != kAdapterMakerName) return std::nullopt;
  at += maker->size() + 1;
  const auto product = StringAt(tuples, at, 255);
  if (!product || *product != kAdapterProductName) return std::nullopt;
  at += product->size() + 1;
  auto version = StringAt(tuples, at, 7);
  // The serial lies at a fixed distance from the start of the version text, however long that text
  // is.
  auto serial = StringAt(tuples, at + 10, 31);
  if (!version || !serial) return std::nullopt;
  return VersionTupleTexts{std::move(*version), std::move(*serial)};
}

bool ReadAccessModes(AdapterIdentity& id, OwnerToken owner) {
  uint16_t fpgaMode = 0;
  uint16_t comMode = 0;
  if (!DrvGetAccessModes(fpgaMode, comMode, owner)) return false;
  // Modes are stored one higher than the driver reports them: 0 becomes 1.
  id.fpgaAccessMode = static_cast<uint16_t>(fpgaMode + 1);
  id.comAccessMode = static_cast<uint16_t>(comMode + 1);
  return true;
}

std::optional<AdapterIdentity> ReadAdapterIdentity(OwnerToken owner) {
  AdapterIdentity id;
  if (!DrvGetDriverVersion(id.driverVersion, owner) || !DrvGetFpgaVersion(id.fpgaVersion, owner) ||
      !ReadAccessModes(id, owner) || !ReadAdapterSerial(id))
    return std::nullopt;
  return id;
}

// Returns the whole serial text, while id.hwSerial holds only its leading number.
std::optional<std::string> ReadAdapterSerial(AdapterIdentity& id) {
  if (DrvIsUsbAdapter()) {
    S_DRV_VERSIONS versions;
    if (!DrvGetVersions(versions) || !TakeUsbVersions(id, versions)) return std::nullopt;
    return std::string(SerialNumberText(versions));
  }
  std::array<uint8_t, kDrvVersionTupleSize> tuples{};
  if (!DrvGetVersionTuple(tuples)) return std::nullopt;
  auto texts = ParseVersionTuple(tuples);
  if (!texts) return std::nullopt;
  const auto serial = SerialFromText(texts->serial);
  const auto hw = HardwareVersionFromText(texts->version);
  if (!serial || !hw) return std::nullopt;
  id.hwSerial = *serial;
  id.hwVersion = *hw;
  return std::move(texts->serial);
}

}  // namespace vx
