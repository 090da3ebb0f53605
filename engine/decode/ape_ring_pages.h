// Engine-private: not on the include path of the windows.
// Takes the pages of a reserved, untouched memory region from the system a
// little ahead of the one thread that writes it, so the writer seldom meets
// a page that is not there yet: a region of a megabyte or more has a thread
// of its own for it; a small one is served by the writer, a batch at a
// time. Nothing is taken before the first write (a region costs what has
// been written to it): the lead grows with what has been written, a
// quarter of it up to kMaxLead, in whole steps, so the pages taken
// ahead stay a small part of what the region holds while a fast writer of
// a large region keeps tens of milliseconds ahead. Taking pages keeps their
// contents; one call for many pages costs a fraction of a page fault each.
//
// Threads: one writer calls Want and Restart; they never wait for the
// system's work on a large region. The committer's own thread only takes
// pages. Asked may be read by any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vx {

// Takes the whole pages within [p, p + bytes) now, where the system can do
// that in one call; otherwise they come with their first write as usual.
void CommitPages(void* p, std::size_t bytes);

class PageCommitter {
 public:
  PageCommitter(uint8_t* base, std::size_t bytes);
  ~PageCommitter();
  PageCommitter(const PageCommitter&) = delete;
  PageCommitter& operator=(const PageCommitter&) = delete;

  // Writer: the region is written up to byte offset end; the pages up to a
  // lead beyond it are to be taken.
  void Want(std::size_t end) {
    if (end > askAt_) Ask(end);
  }
  // Writer, after the region's pages were given back: taking starts again
  // from its beginning with the next write. (A step under way may still
  // take up to 2 MiB of the pages given back.)
  void Restart();

  // Bytes from the region's start whose pages have been asked for so far.
  std::size_t Asked() const { return askedEnd_.load(std::memory_order_relaxed); }

  static constexpr std::size_t kStep = std::size_t{2} << 20;
  static constexpr std::size_t kMaxLead = std::size_t{64} << 20;
  // Where the pages are asked up to when the region is written up to end.
  static std::size_t TargetFor(std::size_t end, std::size_t bytes);

 private:
  static constexpr std::size_t kThreadFrom = std::size_t{1} << 20;

  [[gnu::noinline]] void Ask(std::size_t end);
  void Run();

  uint8_t* const base_;
  const std::size_t bytes_;
  std::size_t askAt_ = 0;      // writer: Want asks again past this
  std::size_t committed_ = 0;  // writer, small region: taken so far
  std::atomic<std::size_t> askedEnd_{0};

  // Large region: its thread's work, under mutex_ (never held while pages are taken).
  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t asked_ = 0;
  std::size_t done_ = 0;
  uint64_t generation_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vx
