// The record file a run writes, held by one owner from its open to its close.
#include "files/record_output.h"

#include "files/record_file.h"
#include "platform/regular_file.h"

namespace vx {

RecordOutput& RecordOutput::operator=(RecordOutput&& other) noexcept {
  if (this != &other) {
    // The stream held so far is closed first, since overwriting the pointer would leak it; the
    // result of that close is dropped.
    Close();
    file_ = other.file_;
    other.file_ = nullptr;
  }
  return *this;
}

bool RecordOutput::Open(const std::string& path) {
  Close();
  file_ = OpenRegularStream(path, FileAccess::Write);
  return file_ != nullptr;
}

bool RecordOutput::Write(std::span<const uint8_t> bytes) {
  if (!file_) return false;
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool RecordOutput::Flush() { return file_ && std::fflush(file_) == 0; }

// Reaches only data already handed to the system, so Flush has to come before it.
bool RecordOutput::SyncData() { return file_ && SyncFileData(fileno(file_)); }

std::unique_ptr<BackgroundDataSync> RecordOutput::StartBackgroundSync() const {
  return file_ ? BackgroundDataSync::Start(fileno(file_)) : nullptr;
}

// A failing ftell gives -1 too, so -1 alone does not prove the file is closed.
long RecordOutput::Position() const { return file_ ? std::ftell(file_) : -1; }

bool RecordOutput::WriteEnd(const NodeTable& nodes, std::span<const S_REPLAY_POINT> points, uint64_t endTime) {
  if (!file_) return false;
  const bool ok = WriteTrailer(file_, nodes, points);
  return WriteEndTime(file_, endTime) && ok;
}

bool RecordOutput::Close() {
  if (!file_) return true;
  std::FILE* file = file_;
  // Cleared before fclose, which ends the stream even when it fails, so the destructor cannot
  // close it twice.
  file_ = nullptr;
  return std::fclose(file) == 0;
}

}  // namespace vx
