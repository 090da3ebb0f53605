// Engine-private: not on the include path of the windows.
// The two real block sources of a run: the adapter's driver and a replayed
// record file. Thread: the data fetch thread.
#pragma once

#include <cstdio>
#include <memory>

#include "acquisition/data_fetch.h"
#include "acquisition/file_read_ahead.h"

namespace vx {

// Online: one DrvGetData per block.
class DriverBlockSource final : public BlockSource {
 public:
  explicit DriverBlockSource(OwnerToken owner) : owner_(owner) {}
  bool Fetch(S_DRV_DATA_BLOCK& block) override;

 private:
  OwnerToken owner_;
};

// The plain reader of a record file (FileBlockSource hands out the same
// blocks from its read-ahead): up to 1,024 bytes from the current position
// of the open file.
// False at the end of the file and on a read error; otherwise FillLevel 0 and
// Length the bytes read, rounded down to whole words.
// maxBytes (at most 1,024) limits the read.
bool ReadRecordBlock(std::FILE* file, S_DRV_DATA_BLOCK& block, std::size_t maxBytes = kBlockPayloadBytes);

// Reads the replayed file block by block, as ReadRecordBlock does, from a
// read-ahead started at the file's current position: the file's own
// position and buffer are no longer used, and the file must stay open while
// the source lives. A skip range (the header's node map) is passed over:
// reading stops at skipFrom and goes on at skipTo.
class FileBlockSource final : public BlockSource {
 public:
  explicit FileBlockSource(std::FILE* file, long skipFrom = -1, long skipTo = -1, ReadAheadOptions options = {});
  bool Fetch(S_DRV_DATA_BLOCK& block) override;

  // The replayed file's position: after the blocks handed out (-1 when the
  // file had none). Seek drops what was read ahead; false when refused.
  long Tell() const;
  bool Seek(long pos);
  void SetSkipRange(long skipFrom, long skipTo);
  // The read-ahead buffers could not be had: nothing is read (Fetch false).
  bool OutOfMemory() const { return outOfMemory_; }

 private:
  std::unique_ptr<FileReadAhead> ahead_;  // null: the file had no position, or no memory
  bool outOfMemory_ = false;
  long skipFrom_;
  long skipTo_;
};

}  // namespace vx
