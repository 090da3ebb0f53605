// Writes a file's data to the disk (fdatasync) on a thread of its own, so
// the thread that writes the file never waits for the disk.
//
// A Request asks for a sync that starts after the call: everything written
// to the file (and flushed from any stream buffer) before it is on the disk
// once that sync is done. One sync serves every request made before it
// started, so a slow disk never builds a backlog: however many requests
// came meanwhile, at most one sync follows the one under way.
//
// Threads: one owner thread calls every member; the sync thread only syncs.
// Request and Failed never wait for the disk; WaitIdle and the destructor do.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/unique_fd.h"

namespace vx {

class BackgroundDataSync {
 public:
  // Syncs the file open at fd through a descriptor of its own (the owner may
  // close fd at any time); null when the descriptor or the thread cannot be
  // had.
  static std::unique_ptr<BackgroundDataSync> Start(int fd);
  // Waits for the syncs asked for and ends the thread.
  ~BackgroundDataSync();
  BackgroundDataSync(const BackgroundDataSync&) = delete;
  BackgroundDataSync& operator=(const BackgroundDataSync&) = delete;

  // A sync of what was written before the call.
  void Request();
  // The syncs asked for are dropped (the file was given up): at most the
  // one under way still runs.
  void Abandon();
  // A sync failed: the disk reported an error. Stays set.
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  // Waits until every sync asked for is done; false when one failed.
  bool WaitIdle();

 private:
  explicit BackgroundDataSync(UniqueFd fd);
  void Run();

  UniqueFd fd_;
  std::mutex mutex_;  // never held while the disk is waited for
  std::condition_variable cv_;
  uint64_t requested_ = 0;  // requests so far
  uint64_t done_ = 0;       // the requests served by a finished sync
  uint64_t underWay_ = 0;   // the requests the sync under way serves (done_ when none runs)
  bool stop_ = false;
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

}  // namespace vx
