// Engine-private: not on the include path of the windows.
// The record file a run writes, from its open to its close. The file is
// written, flushed and synced only through these calls, and only Close (or
// the end of the output) closes it; nobody else holds the stream.
//
// Thread: the data fetch thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "core/replay_points.h"
#include "network/node_state.h"
#include "platform/background_sync.h"

namespace vx {

class RecordOutput {
 public:
  RecordOutput() = default;
  ~RecordOutput() { Close(); }
  RecordOutput(RecordOutput&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
  RecordOutput& operator=(RecordOutput&& other) noexcept;
  RecordOutput(const RecordOutput&) = delete;
  RecordOutput& operator=(const RecordOutput&) = delete;

  // Opens path for writing by the regular-file rule (an open file is closed
  // first); false when it cannot be had.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  // False when the file is closed or not every byte could be written.
  bool Write(std::span<const uint8_t> bytes);
  // The stream's buffer to the file; false when closed or failed.
  bool Flush();
  // The flushed data on the disk (fdatasync); false when closed or failed.
  bool SyncData();
  // A thread that syncs the file's data on request (null when closed or when
  // no thread could be had); it keeps a descriptor of its own.
  std::unique_ptr<BackgroundDataSync> StartBackgroundSync() const;
  // The position where the next byte goes; -1 when closed.
  long Position() const;
  // The end of a recording: the trailer (stop word, node and statistics
  // blocks, replay points) and the end time.
  bool WriteEnd(const NodeTable& nodes, std::span<const S_REPLAY_POINT> points, uint64_t endTime);
  // Closes the file; false when the close failed (what was buffered may be
  // lost). Nothing when it is closed.
  bool Close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace vx
