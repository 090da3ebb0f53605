/*
 * Streams a file through a fixed pool of buffers that circulate between a reader thread and one
 * consumer. The reader takes a free buffer, fills it without holding the lock and queues it as
 * ready; the consumer copies out of its current chunk and trades it for the next when it is used
 * up. Without a reader thread the consumer fills the chunks itself.
 */
#include "acquisition/file_read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/thread_start.h"

namespace vx {

FileReadAhead::FileReadAhead(int fd, long start, ReadAheadOptions options)
    : fd_(fd), options_(options), position_(start), readPosition_(start) {
  // Every buffer and every place a buffer can be put is had here: the reader
  // and the consumer only move buffers between them.
  const std::size_t chunks = std::max<std::size_t>(options_.chunks, 1);
  free_.reserve(chunks);
  ready_.reserve(chunks);
  for (std::size_t i = 0; i < chunks; ++i)
    free_.push_back(std::make_unique_for_overwrite<uint8_t[]>(options_.chunkBytes));
  // No thread to spare: Read reads each chunk itself.
  TryStartThread(reader_, &FileReadAhead::ReaderLoop, this);
}

FileReadAhead::~FileReadAhead() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so the reader cannot find stop_ false and then miss the wake-up before
    // it waits.
    stop_.store(true);
  }
  readerWake_.notify_all();
  if (reader_.joinable()) reader_.join();
}

FileReadAhead::Chunk FileReadAhead::Fill(std::unique_ptr<uint8_t[]> buffer, long pos) {
  const auto readAt = options_.readAt ? options_.readAt : &::pread;
  Chunk chunk{std::move(buffer), 0, false};
  // Short reads are continued until the chunk is full. With chunks of 1,000 bytes, a 1,000-byte
  // file gives one full chunk with last false, then an empty one with last true.
  while (chunk.size < options_.chunkBytes && !stop_.load()) {
    const ssize_t n = readAt(fd_, chunk.data.get() + chunk.size, options_.chunkBytes - chunk.size,
                             static_cast<off_t>(pos) + static_cast<off_t>(chunk.size));
    if (n > 0) {
      chunk.size += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      chunk.last = true;  // the end of the file, or a read error: both end the reading
      break;
    }
  }
  return chunk;
}

void FileReadAhead::ReaderLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    readerWake_.wait(lock, [&] { return stop_.load() || (!readerAtEnd_ && !free_.empty()); });
    if (stop_.load()) return;
    std::unique_ptr<uint8_t[]> buffer = std::move(free_.back());
    free_.pop_back();
    // Noted with the offset before unlocking: a Seek during the read changes generation_, and the
    // chunk from the old position is then dropped.
    const uint64_t generation = generation_;
    const long pos = readPosition_;
    lock.unlock();
    Chunk chunk = Fill(std::move(buffer), pos);
    lock.lock();
    if (stop_.load()) return;
    if (generation != generation_) {  // a Seek came meanwhile
      free_.push_back(std::move(chunk.data));
      continue;
    }
    readPosition_ += static_cast<long>(chunk.size);
    readerAtEnd_ = chunk.last;
    ready_.push_back(std::move(chunk));
    chunkReady_.notify_one();
  }
}

void FileReadAhead::NextChunk() {
  std::unique_lock lock(mutex_);
  // The used buffer goes back before the wait: with a single buffer the reader would otherwise
  // have none to fill, and both threads would wait.
  if (current_.data) {
    free_.push_back(std::move(current_.data));
    readerWake_.notify_one();
  }
  offset_ = 0;
  if (!reader_.joinable()) {
    std::unique_ptr<uint8_t[]> buffer = std::move(free_.back());
    free_.pop_back();
    current_ = Fill(std::move(buffer), readPosition_);
    readPosition_ += static_cast<long>(current_.size);
    return;
  }
  chunkReady_.wait(lock, [&] { return !ready_.empty(); });
  current_ = std::move(ready_.front());
  ready_.erase(ready_.begin());
}

std::size_t FileReadAhead::Read(std::span<uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    if (offset_ < current_.size) {
      const std::size_t n = std::min(out.size() - got, current_.size - offset_);
      std::memcpy(out.data() + got, current_.data.get() + offset_, n);
      got += n;
      offset_ += n;
    } else if (current_.last) {
      break;
    } else {
      NextChunk();
    }
  }
  position_ += static_cast<long>(got);
  return got;
}

bool FileReadAhead::Seek(long pos) {
  if (pos < 0) return false;
  {
    std::lock_guard lock(mutex_);
    if (current_.data) free_.push_back(std::move(current_.data));
    for (Chunk& c : ready_) free_.push_back(std::move(c.data));
    ready_.clear();
    ++generation_;
    readPosition_ = pos;
    readerAtEnd_ = false;
  }
  readerWake_.notify_one();
  // The move left size and last behind; clearing them makes the next Read fetch a new chunk.
  current_ = Chunk{};
  offset_ = 0;
  position_ = pos;
  return true;
}

}  // namespace vx
