// Streams the body of a record file as the adapter's element words: the
// words after the 786-word header, up to the stop word (or the end of the
// file). Stream time follows the file's wrap words; after the body the
// adapter reports no activity and only wraps follow.
//
// The body is read as it is played, a block of words at a time: opening the
// file reads only its header, and a file of any size takes the same small
// buffer. A read
// that fails ends the body there.
//
// The adapter detects the bit rate the file's header names (its capture
// settings item), none when the header names none, and none once the body is
// over.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>

#include "emulator/stream_source.h"
#include "platform/unique_fd.h"

namespace vx::emu {

inline constexpr std::size_t kRecordHeaderWords = 786;

// An opened record file, shared by the players of one emulated adapter
// (each DrvReset plays it from the start again). Read with pread only.
struct RecordFile {
  UniqueFd fd;
  uint64_t size = 0;  // bytes when it was opened
  uint16_t bitRate = kBitRateNone;  // the header's bit-rate index, or none
};

// The bit-rate index a record file's header names: the capture settings item
// (extended time-out index x 16 + bit-rate index), or none when the header
// has no such item or its index names no bit rate.
uint16_t HeaderBitRate(std::span<const uint8_t> header);

// Opens a record file to play: a regular file at least as long as its
// header (a FIFO or device is refused at once, never waited on). Null, and
// *error, when it cannot be used.
std::shared_ptr<const RecordFile> OpenRecordFile(const std::string& path, std::string* error);

class RecordPlayer : public StreamSource {
 public:
  explicit RecordPlayer(std::shared_ptr<const RecordFile> file);

  std::size_t Take(uint64_t untilTick, std::span<Word> out) override;
  uint64_t Covered() const override { return covered_; }
  void SetCapture(const CaptureSettings&) override {}
  void SetAutoDisabled(uint8_t, bool) override {}
  uint16_t DetectedBitRate() const override { return ended_ ? kBitRateNone : file_->bitRate; }
  bool ExtenderBoxPresent() const override { return false; }

 private:
  // The next word of the body into w; false at its end (stop word, end of
  // the file or a failed read).
  bool Peek(Word& w);

  static constexpr std::size_t kBufferBytes = 64 * 1024;

  std::shared_ptr<const RecordFile> file_;
  std::unique_ptr<std::array<uint8_t, kBufferBytes>> buffer_;
  uint64_t bufferAt_ = 0;      // file offset of the buffer's first byte
  std::size_t bufferBytes_ = 0;
  uint64_t pos_;               // file offset of the next word
  bool ended_ = false;         // the body is over
  uint64_t base_ = 0;          // start of the current wrap period
  uint64_t tick_ = 0;          // time of the last word
  uint64_t covered_ = 0;
  bool endReported_ = false;
};

}  // namespace vx::emu
