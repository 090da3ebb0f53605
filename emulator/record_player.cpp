#include "emulator/record_player.h"

#include <algorithm>
#include <memory>

#include "platform/file_io.h"

namespace vx::emu {

RecordPlayer::RecordPlayer(std::shared_ptr<const std::vector<uint8_t>> file)
    : file_(std::move(file)), pos_(kRecordHeaderWords * 4) {
  const std::vector<uint8_t>& f = *file_;
  end_ = f.size() - f.size() % 4;
  if (pos_ > end_) pos_ = end_;
  for (std::size_t p = pos_; p < end_; p += 4) {
    if (f[p] == code::kMeta && f[p + 1] == kMetaStop) {
      end_ = p;
      break;
    }
  }
}

std::size_t RecordPlayer::Take(uint64_t untilTick, std::span<Word> out) {
  const std::vector<uint8_t>& f = *file_;
  std::size_t n = 0;
  while (n < out.size() && pos_ < end_) {
    const Word w{f[pos_], f[pos_ + 1], static_cast<uint16_t>(f[pos_ + 2] | (f[pos_ + 3] << 8))};
    uint64_t t = tick_;
    if (w.code == code::kTimeWrap) t = base_ + kWrapTicks;
    else if (!IsDataWord(w.code) && w.code < 0xF0) t = base_ + w.word;
    if (t >= untilTick) break;
    if (w.code == code::kTimeWrap) base_ += kWrapTicks;
    tick_ = std::max(tick_, t);
    out[n++] = w;
    pos_ += 4;
  }
  if (pos_ >= end_) {
    // After the body: no activity, then wraps only.
    if (!endReported_ && n < out.size()) {
      endReported_ = true;
      out[n++] = Word{code::kNoActivity, 0, 0};
    }
    while (n < out.size() && base_ + kWrapTicks < untilTick) {
      base_ += kWrapTicks;
      out[n++] = Word{code::kTimeWrap, 0, 0};
    }
    covered_ = std::max(covered_, n < out.size() ? untilTick : base_);
  } else {
    covered_ = std::max(covered_, std::min(untilTick, tick_));
  }
  return n;
}

std::shared_ptr<const std::vector<uint8_t>> LoadRecordFile(const std::string& path, std::string* error) {
  constexpr std::size_t kMaxBytes = std::size_t{1} << 30;
  FileBytes file = ReadFileBytes(path, kMaxBytes);
  if (file.status == ReadStatus::Missing || file.status == ReadStatus::Error) {
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  if (file.status != ReadStatus::Ok) {
    if (error) *error = path + ": read error";
    return nullptr;
  }
  if (file.bytes.size() < kRecordHeaderWords * 4 || file.bytes.size() > kMaxBytes) {
    if (error) *error = path + ": not a record file of a usable size";
    return nullptr;
  }
  return std::make_shared<const std::vector<uint8_t>>(std::move(file.bytes));
}

}  // namespace vx::emu
