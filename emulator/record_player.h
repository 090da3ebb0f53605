// Streams the body of a record file as the adapter's element words: the
// words after the 786-word header, up to the stop word (or the end of the
// file). Stream time follows the file's wrap words; after the body the
// adapter reports no activity and only wraps follow.
#pragma once

#include <memory>
#include <string>

#include "emulator/stream_source.h"

namespace vx::emu {

inline constexpr std::size_t kRecordHeaderWords = 786;

class RecordPlayer : public StreamSource {
 public:
  explicit RecordPlayer(std::shared_ptr<const std::vector<uint8_t>> file);

  std::size_t Take(uint64_t untilTick, std::span<Word> out) override;
  uint64_t Covered() const override { return covered_; }
  void SetCapture(const CaptureSettings&) override {}
  void SetAutoDisabled(uint8_t, bool) override {}
  uint16_t DetectedBitRate() const override { return kBitRateUnspecified; }
  bool ExtenderBoxPresent() const override { return false; }

 private:
  std::shared_ptr<const std::vector<uint8_t>> file_;
  std::size_t pos_;       // byte offset of the next word
  std::size_t end_;       // byte offset of the stop word or the end
  uint64_t base_ = 0;     // start of the current wrap period
  uint64_t tick_ = 0;     // time of the last word
  uint64_t covered_ = 0;
  bool endReported_ = false;
};

// Reads a record file (at most 1 GiB); null when it cannot be read or is
// shorter than its header.
std::shared_ptr<const std::vector<uint8_t>> LoadRecordFile(const std::string& path, std::string* error);

}  // namespace vx::emu
