#include "emulator/record_player.h"

#include <algorithm>
#include <fstream>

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
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  const std::streamoff size = in.tellg();
  if (size < static_cast<std::streamoff>(kRecordHeaderWords * 4) || size > (1ll << 30)) {
    if (error) *error = path + ": not a record file of a usable size";
    return nullptr;
  }
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes->data()), size);
  if (in.gcount() != size) {
    if (error) *error = path + ": read error";
    return nullptr;
  }
  return bytes;
}

}  // namespace vx::emu
