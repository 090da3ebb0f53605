// Engine-private: not on the include path of the windows.
// The two real block sources of a run: the adapter's driver and a replayed
// record file. Thread: the data fetch thread.
#pragma once

#include <cstdio>

#include "acquisition/data_fetch.h"

namespace vx {

// Online: one DrvGetData per block.
class DriverBlockSource final : public BlockSource {
 public:
  explicit DriverBlockSource(OwnerToken owner) : owner_(owner) {}
  bool Fetch(S_DRV_DATA_BLOCK& block) override;

 private:
  OwnerToken owner_;
};

// Replay: reads up to 1,024 bytes from the current position of the open file.
// False at the end of the file and on a read error; otherwise FillLevel 0 and
// Length the bytes read, rounded down to whole words.
// maxBytes (at most 1,024) limits the read.
bool ReadRecordBlock(std::FILE* file, S_DRV_DATA_BLOCK& block, std::size_t maxBytes = kBlockPayloadBytes);

// Reads the replayed file block by block. A skip range (the header's node
// map) is passed over: reading stops at skipFrom and goes on at skipTo.
class FileBlockSource final : public BlockSource {
 public:
  FileBlockSource(std::FILE* file, long skipFrom = -1, long skipTo = -1)
      : file_(file), skipFrom_(skipFrom), skipTo_(skipTo) {}
  bool Fetch(S_DRV_DATA_BLOCK& block) override;

 private:
  std::FILE* file_;
  long skipFrom_;
  long skipTo_;
};

}  // namespace vx
