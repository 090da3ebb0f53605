/*
 * Fills raw data blocks for a run from the driver or from a replayed record file. The file source
 * starts its read-ahead where the stream stands; each fetch then takes up to one payload, stops
 * short at a pending skip range and jumps over it on the next call.
 */
#include "acquisition/block_sources.h"
#include "driver/driver_interface.h"

#include <algorithm>
#include <new>
#include <span>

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
  // Clearing the two low bits rounds down to a multiple of 4: 1,023 bytes read give Length 1,020,
  // and 1 to 3 bytes give Length 0 with true still returned.
  block.Length = static_cast<uint16_t>(n & ~std::size_t{3});
  return true;
}

namespace {

bool TakeBlock(FileReadAhead& ahead, S_DRV_DATA_BLOCK& block, std::size_t maxBytes = kBlockPayloadBytes) {
  const std::size_t n = ahead.Read(std::span(block.Payload.data(), std::min(maxBytes, kBlockPayloadBytes)));
  if (n == 0) return false;  // end of the file, or a read error
  block.FillLevel = 0;
  block.Reserved = 0;
  block.Length = static_cast<uint16_t>(n & ~std::size_t{3});
  return true;
}

}  // namespace

FileBlockSource::FileBlockSource(std::FILE* file, long skipFrom, long skipTo, ReadAheadOptions options)
    : skipFrom_(skipFrom), skipTo_(skipTo) {
  const long start = file ? std::ftell(file) : -1;
  if (start < 0) return;
  try {
    ahead_ = std::make_unique<FileReadAhead>(fileno(file), start, options);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
  }
}

bool FileBlockSource::Fetch(S_DRV_DATA_BLOCK& block) {
  if (!ahead_) return false;
  if (skipFrom_ >= 0) {
    const long pos = ahead_->Tell();
    if (pos >= skipFrom_) {
      skipFrom_ = -1;
      if (!ahead_->Seek(skipTo_)) return false;
    } else {
      // The block ends at the range: from 1,024 with skipFrom_ 1,500 it takes at most 476 bytes,
      // so the next call stands at 1,500 and seeks.
      return TakeBlock(*ahead_, block, static_cast<std::size_t>(skipFrom_ - pos));
    }
  }
  return TakeBlock(*ahead_, block);
}

long FileBlockSource::Tell() const { return ahead_ ? ahead_->Tell() : -1; }

bool FileBlockSource::Seek(long pos) { return ahead_ && ahead_->Seek(pos); }

void FileBlockSource::SetSkipRange(long skipFrom, long skipTo) {
  skipFrom_ = skipFrom;
  skipTo_ = skipTo;
}

}  // namespace vx
