// The two real block sources of a run: the adapter's driver and a replayed
// record file. Thread: the data fetch thread.
#pragma once

#include <cstdio>

#include "data_fetch.h"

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
bool ReadRecordBlock(std::FILE* file, S_DRV_DATA_BLOCK& block);

class FileBlockSource final : public BlockSource {
 public:
  explicit FileBlockSource(std::FILE* file) : file_(file) {}
  bool Fetch(S_DRV_DATA_BLOCK& block) override { return ReadRecordBlock(file_, block); }

 private:
  std::FILE* file_;
};

}  // namespace vx
