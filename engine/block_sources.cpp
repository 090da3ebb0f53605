#include "block_sources.h"

#include "fetch_run.h"

namespace vx {

bool DriverBlockSource::Fetch(S_DRV_DATA_BLOCK& block) { return DrvGetData(block, owner_); }

bool ReadRecordBlock(std::FILE* file, S_DRV_DATA_BLOCK& block) {
  if (!file) return false;
  const std::size_t n = std::fread(block.Payload.data(), 1, kBlockPayloadBytes, file);
  if (n == 0) return false;  // end of the file, or a read error
  block.FillLevel = 0;
  block.Reserved = 0;
  block.Length = static_cast<uint16_t>(n & ~std::size_t{3});
  return true;
}

}  // namespace vx
