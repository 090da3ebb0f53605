/*
 * Loads and saves the parameter block as a file of fixed size: the serialized block, then a 16-bit
 * little-endian sum of its bytes. Read checks size and sum before it changes the caller's block,
 * so a failed read leaves that block as it was. Both directions take ParamsMutex themselves, just
 * for the copy, so the caller must not hold it.
 */
#include "parameter_file.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "host.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "string_ids.h"
#include "string_table.h"

std::string g_ParameterFilePath;

namespace vx {

uint16_t ParameterFileSum(std::span<const uint8_t> bytes) {
  // Wraps at 65536: 258 bytes of 0xFF add up to 65790 and give 254.
  uint16_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint16_t>(sum + b);
  return sum;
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
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return false;  // a missing default file at first start is normal
  // Only a plain file can be a parameter file; a folder or a device is
  // treated as one that cannot be opened.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;

  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length != static_cast<std::streamoff>(kParameterFileSize)) return Corrupt();
  in.seekg(0, std::ios::beg);

  std::array<uint8_t, kParameterFileSize> bytes{};
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    ShowWarning(vx::ids::kParamReadError);
    return Corrupt();
  }

  const std::span<const uint8_t> image(bytes.data(), kParametersSize);
  const uint16_t stored = vx::read_u16le(bytes.data() + kParametersSize);
  if (vx::ParameterFileSum(image) != stored) return Corrupt();

  // Decoding into a local keeps the lock short; other threads that take the mutex see the old
  // block or the new one.
  S_PARAMETERS loaded;
  DeserializeParameters(image.data(), loaded);
  {
    std::lock_guard lock(ParamsMutex());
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
  // The sum covers the parameters only, not its own two bytes behind them.
  const uint16_t sum = vx::ParameterFileSum(std::span<const uint8_t>(bytes.data(), kParametersSize));
  vx::write_u16le(bytes.data() + kParametersSize, sum);
  if (!vx::WriteFileAtomically(path, bytes)) {
    ShowWarning(vx::ids::kParamWriteError);
    return false;
  }
  return true;
}
