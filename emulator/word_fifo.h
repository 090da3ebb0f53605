// The adapter's buffer of element words: a ring that grows by doubling when
// full and never shrinks, so words are queued and taken without an
// allocation each. Which thread: the adapter's (under its lock).
#pragma once

#include <cstddef>
#include <vector>

#include "emulator/element_words.h"

namespace vx::emu {

class WordFifo {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    head_ = 0;
    size_ = 0;
  }
  void push_back(const Word& w) {
    if (size_ == ring_.size()) Grow();
    ring_[(head_ + size_) & (ring_.size() - 1)] = w;
    ++size_;
  }
  // The i-th oldest word, i < size().
  const Word& operator[](std::size_t i) const { return ring_[(head_ + i) & (ring_.size() - 1)]; }
  // Drops the n oldest words, n <= size().
  void drop(std::size_t n) {
    if (n == 0) return;
    head_ = (head_ + n) & (ring_.size() - 1);
    size_ -= n;
  }

 private:
  [[gnu::noinline]] void Grow() {
    std::vector<Word> bigger(ring_.empty() ? 4096 : ring_.size() * 2);
    for (std::size_t i = 0; i < size_; ++i) bigger[i] = ring_[(head_ + i) & (ring_.size() - 1)];
    ring_.swap(bigger);
    head_ = 0;
  }

  std::vector<Word> ring_;  // size 0 or a power of two
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace vx::emu
