/*
 * Opens a record file, then replays its body as timed words. RecordPlayer::Take drives the replay:
 * Peek decodes the word at pos_ without consuming it, and Take works out its time and moves pos_
 * on if it is due. Once Peek has set ended_, Take makes up the words itself. Players can share one
 * RecordFile because pread leaves no common file position; position, buffer and time belong to the
 * player.
 */
#include "emulator/record_player.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/regular_file.h"

namespace vx::emu {

namespace {
constexpr uint8_t kSettingItem = 0xF0;
constexpr uint8_t kItemCapture = 0x11;  // extended time-out index x 16 + bit-rate index
constexpr uint16_t kMaxBitRateIndex = 9;
}  // namespace

uint16_t HeaderBitRate(std::span<const uint8_t> header) {
  for (std::size_t at = 0; at + 4 <= header.size(); at += 4) {
    // The first matching item decides, even when its index is out of range. A third byte of 0x12
    // gives index 2, as the mask drops time-out index 1; 0x0A gives 10, above 9, so none.
    if (header[at] != kSettingItem || header[at + 1] != kItemCapture) continue;
    const uint16_t index = header[at + 2] & 0x0F;
    return index <= kMaxBitRateIndex ? index : kBitRateNone;
  }
  return kBitRateNone;
}

std::shared_ptr<const RecordFile> OpenRecordFile(const std::string& path, std::string* error) {
  OpenedFile opened = OpenRegularFile(path, FileAccess::Read);
  struct stat st{};
  if (!opened || ::fstat(opened.fd.get(), &st) != 0) {
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  if (static_cast<uint64_t>(st.st_size) < kRecordHeaderWords * 4) {
    if (error) *error = path + ": not a record file of a usable size";
    return nullptr;
  }
  auto file = std::make_shared<RecordFile>();
  std::array<uint8_t, kRecordHeaderWords * 4> header{};
  std::size_t got = 0;
  while (got < header.size()) {
    const ssize_t n = ::pread(opened.fd.get(), header.data() + got, header.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  file->bitRate = HeaderBitRate(std::span<const uint8_t>(header.data(), got));
  file->fd = std::move(opened.fd);
  file->size = static_cast<uint64_t>(st.st_size);
  return file;
}

RecordPlayer::RecordPlayer(std::shared_ptr<const RecordFile> file)
    : file_(std::move(file)), buffer_(std::make_unique<std::array<uint8_t, kBufferBytes>>()), pos_(kRecordHeaderWords * 4) {}

bool RecordPlayer::Peek(Word& w) {
  if (ended_) return false;
  // Refilling from pos_ keeps a word whole in the buffer. With 10 body bytes left, two words play;
  // the third needs bytes 8-11, so the refill starts at 8, finds 2 bytes and ends the body.
  if (pos_ + 4 > bufferAt_ + bufferBytes_) {
    // The next block of the file; a word cut by the end of the file is not played.
    bufferAt_ = pos_;
    bufferBytes_ = 0;
    while (bufferBytes_ < kBufferBytes) {
      const ssize_t n = ::pread(file_->fd.get(), buffer_->data() + bufferBytes_, kBufferBytes - bufferBytes_,
                                static_cast<off_t>(bufferAt_ + bufferBytes_));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bufferBytes_ += static_cast<std::size_t>(n);
    }
    if (bufferBytes_ < 4) {
      ended_ = true;
      return false;
    }
  }
  const uint8_t* p = buffer_->data() + (pos_ - bufferAt_);
  w = Word{p[0], p[1], static_cast<uint16_t>(p[2] | (p[3] << 8))};
  if (w.code == code::kMeta && w.data == kMetaStop) {
    ended_ = true;
    return false;
  }
  return true;
}

std::size_t RecordPlayer::Take(uint64_t untilTick, std::span<Word> out) {
  std::size_t n = 0;
  Word w;
  while (n < out.size() && Peek(w)) {
    // Data words and codes from 0xF0 up have no time of their own and take that of the word
    // before.
    uint64_t t = tick_;
    if (w.code == code::kTimeWrap) t = base_ + kWrapTicks;
    else if (!IsDataWord(w.code) && w.code < 0xF0) t = base_ + w.word;
    if (t >= untilTick) break;
    // base_ moves on after the due check, so a wrap held back for the next call is not counted
    // twice.
    if (w.code == code::kTimeWrap) base_ += kWrapTicks;
    tick_ = std::max(tick_, t);
    out[n++] = w;
    pos_ += 4;
  }
  if (ended_) {
    // After the body: no activity, then wraps only.
    if (!endReported_ && n < out.size()) {
      endReported_ = true;
      out[n++] = Word{code::kNoActivity, 0, 0};
    }
    while (n < out.size() && base_ + kWrapTicks < untilTick) {
      base_ += kWrapTicks;
      out[n++] = Word{code::kTimeWrap, 0, 0};
    }
    // With out full, wraps may still be owed, so time counts as covered just up to the last wrap
    // delivered.
    covered_ = std::max(covered_, n < out.size() ? untilTick : base_);
  } else {
    covered_ = std::max(covered_, std::min(untilTick, tick_));
  }
  return n;
}

}  // namespace vx::emu
