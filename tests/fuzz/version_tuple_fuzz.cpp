// The adapter's identity answers: the PCI/PCMCIA adapter's 256-byte version
// tuple block (walked by its link bytes, its strings bounded by the block)
// and the USB adapter's 12-byte versions answer, with the version and serial
// texts read as digits.
#include <array>
#include <algorithm>

#include "driver/adapter_identity.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::array<uint8_t, vx::kDrvVersionTupleSize> block{};
  std::copy_n(data, std::min(size, block.size()), block.begin());
  if (const auto texts = vx::ParseVersionTuple(block)) {
    VX_FUZZ_CHECK(texts->version.size() <= 7);
    VX_FUZZ_CHECK(texts->serial.size() <= 31);
    vx::SerialFromText(texts->serial);
    if (const auto hw = vx::HardwareVersionFromText(texts->version)) {
      for (int shift : {0, 4, 8, 12}) VX_FUZZ_CHECK(((*hw >> shift) & 0xF) <= 9);
    }
  }
  const S_DRV_VERSIONS versions = vx::ReadDrvVersions(std::span<const uint8_t>(data, std::min<std::size_t>(size, 12)));
  vx::AdapterIdentity id;
  if (vx::TakeUsbVersions(id, versions)) VX_FUZZ_CHECK(id.firmwareVersion == versions.FirmwareVersion);
  return 0;
}
