#include "acquisition/block_sources.h"

#include "acquisition/fetch_run.h"

namespace vx {

bool DriverBlockSource::Fetch(S_DRV_DATA_BLOCK& block) { return DrvGetData(block, owner_); }

bool ReadRecordBlock(std::FILE* file, S_DRV_DATA_BLOCK& block, std::size_t maxBytes) {
  if (!file) return false;
  if (maxBytes > kBlockPayloadBytes) maxBytes = kBlockPayloadBytes;
  const std::size_t n = std::fread(block.Payload.data(), 1, maxBytes, file);
  if (n == 0) return false;  // end of the file, or a read error
  block.FillLevel = 0;
  block.Reserved = 0;
  block.Length = static_cast<uint16_t>(n & ~std::size_t{3});
  return true;
}

bool FileBlockSource::Fetch(S_DRV_DATA_BLOCK& block) {
  if (skipFrom_ >= 0) {
    const long pos = std::ftell(file_);
    if (pos < 0) return false;
    if (pos >= skipFrom_) {
      skipFrom_ = -1;
      if (std::fseek(file_, skipTo_, SEEK_SET) != 0) return false;
    } else {
      return ReadRecordBlock(file_, block, static_cast<std::size_t>(skipFrom_ - pos));
    }
  }
  return ReadRecordBlock(file_, block);
}

}  // namespace vx
