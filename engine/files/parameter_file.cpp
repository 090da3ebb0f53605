/*
 * Reads and writes the settings block as a fixed-size file: the serialized image, then a 16-bit
 * little-endian sum of its bytes. Both directions use ParameterFileSum, and a settings lock is
 * held only while the block itself is copied or serialized, not during file access.
 */
#include "files/parameter_file.h"

#include <array>
#include <mutex>

#include "core/host.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "core/string_ids.h"
#include "core/string_table.h"

std::string g_ParameterFilePath;

namespace vx {

// The sum wraps at 65536: 300 bytes of 0xFF add up to 76500 and give 10964.
uint16_t ParameterFileSum(std::span<const uint8_t> bytes) {
  uint16_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint16_t>(sum + b);
  return sum;
}

bool ParameterBlockFromFile(std::span<const uint8_t> file, S_PARAMETERS& block) {
  if (file.size() != kParameterFileSize) return false;
  const std::span<const uint8_t> image = file.first(kParametersSize);
  if (ParameterFileSum(image) != read_u16le(file.data() + kParametersSize)) return false;
  DeserializeParameters(image.data(), block);
  return true;
}

}  // namespace vx

namespace {

void ShowWarning(uint32_t stringId) {
  vx::Host().ShowMessage({vx::ResString(stringId), vx::ResString(vx::ids::kWarning),
                          vx::BoxIcon::Warning, vx::kMainWindow});
}

bool Corrupt() {
  ShowWarning(vx::ids::kParamCorrupt);
  return false;
}

}  // namespace

bool CParameterFile::Read(const std::string& path, S_PARAMETERS& block) {
  // A missing file (normal at first start), one that cannot be opened, and a
  // folder or device are all "cannot open": no message.
  const vx::FileBytes file = vx::ReadFileBytes(path, kParameterFileSize);
  // A failed read shows two messages, the read error and then the corrupt-file warning from
  // Corrupt().
  if (file.status == vx::ReadStatus::ReadFailed) {
    ShowWarning(vx::ids::kParamReadError);
    return Corrupt();
  }
  if (file.status != vx::ReadStatus::Ok) return false;
  // Decoding into a local copy leaves block untouched when the size or sum is wrong, and keeps the
  // locked part to one assignment.
  S_PARAMETERS loaded;
  if (!vx::ParameterBlockFromFile(file.bytes, loaded)) return Corrupt();
  {
    vx::ParamsWriteLock lock;
    block = loaded;
  }
  return true;
}

bool CParameterFile::Write(const std::string& path, const S_PARAMETERS& block) {
  std::array<uint8_t, kParameterFileSize> bytes{};
  {
    std::lock_guard lock(ParamsMutex());
    SerializeParameters(block, bytes.data());
  }
  const uint16_t sum = vx::ParameterFileSum(std::span<const uint8_t>(bytes.data(), kParametersSize));
  vx::write_u16le(bytes.data() + kParametersSize, sum);
  if (!vx::WriteFileAtomically(path, bytes)) {
    ShowWarning(vx::ids::kParamWriteError);
    return false;
  }
  return true;
}
