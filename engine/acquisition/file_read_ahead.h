// Engine-private: not on the include path of the windows.
// Reads a file ahead of its consumer on a thread of its own: chunks of
// 1 MiB, a few in flight, read with pread at the reader's own offset (the
// descriptor's offset and any stdio buffer are left alone). The consumer
// copies bytes out of a ready chunk and takes the lock once per chunk.
//
// Reads behave as stdio's: a read returns fewer bytes than asked only at the
// end of the file or at a read error, and then nothing more until a Seek. A
// file that grows is read on until a read returns nothing; one that is
// truncated ends where the reads find its end (no mapping, so no SIGBUS).
//
// Threads: Read, Tell and Seek are called by one consumer thread (the data
// fetch thread); the reader thread is started by the constructor and joined
// by the destructor, which waits for at most the read in progress. The
// descriptor must stay open for the object's whole life.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace vx {

struct ReadAheadOptions {
  std::size_t chunkBytes = std::size_t{1} << 20;
  std::size_t chunks = 4;  // buffers: one being read, one being consumed, the rest ready
  // The read call (pread; tests put a failing one in its place).
  ssize_t (*readAt)(int fd, void* buffer, std::size_t bytes, off_t offset) = nullptr;
};

class FileReadAhead {
 public:
  FileReadAhead(int fd, long start, ReadAheadOptions options = {});
  ~FileReadAhead();
  FileReadAhead(const FileReadAhead&) = delete;
  FileReadAhead& operator=(const FileReadAhead&) = delete;

  // Copies the next bytes into out; fewer than out.size() only at the end
  // of the file or at a read error.
  std::size_t Read(std::span<uint8_t> out);
  // The position after the bytes handed out.
  long Tell() const { return position_; }
  // Drops what was read ahead and goes on reading at pos (a negative one is
  // refused). Clears the end of the file, as fseek does.
  bool Seek(long pos);

 private:
  struct Chunk {
    std::unique_ptr<uint8_t[]> data;
    std::size_t size = 0;
    bool last = false;  // the file ended (or a read failed) after these bytes
  };

  Chunk Fill(std::unique_ptr<uint8_t[]> buffer, long pos);
  void ReaderLoop();
  void NextChunk();

  const int fd_;
  const ReadAheadOptions options_;

  // The consumer's side (its thread only).
  Chunk current_;
  std::size_t offset_ = 0;  // in current_
  long position_;

  // Shared with the reader, under mutex_.
  std::mutex mutex_;
  std::condition_variable readerWake_;
  std::condition_variable chunkReady_;
  std::vector<std::unique_ptr<uint8_t[]>> free_;
  std::vector<Chunk> ready_;  // oldest first; never longer than the buffers
  long readPosition_;
  uint64_t generation_ = 0;  // changed by every Seek: chunks read before it are dropped
  bool readerAtEnd_ = false;
  std::atomic<bool> stop_{false};  // also read by the reader between its reads

  // Last: started once everything above is set up. Not joinable when no
  // thread could be started: the consumer then reads each chunk itself.
  std::thread reader_;
};

}  // namespace vx
