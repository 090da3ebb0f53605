/*
 * Formats log entries as semicolon-separated text, writes them to a file, and looks up an entry by
 * its time. ExportLogText reads the entries in index order, lets LogExportLine format each one it
 * could read, and gathers the lines in a buffer that WriteAll passes to the descriptor at 64 KiB
 * and once more at the end. FindLogEntryAtTime makes its own pass over the store and shares no
 * state with the export.
 */
#include "monitors/log/log_export.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "common/user_file.h"
#include "core/text_format.h"
#include "files/log_store.h"
#include "monitors/log/log_list_model.h"
#include "settings/settings_texts.h"

namespace vx::ui {

namespace {

std::string Utf8(const std::string& stored) { return ui::FromStoredText(stored).toStdString(); }

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal interrupted the call before any byte was written, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too: without progress the loop would never end.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string LogExportLine(uint32_t index, const S_LOG_ENTRY& e, uint32_t displayMode, const NodeMapTable& aliases) {
  const int t = LogEntryTypeBit(e.Type);
  const LogEntryTexts texts = FormatLogEntry(e, displayMode, aliases);
  // Level 999 means the texts carry no class of their own; the class then follows from the type's
  // highest bit, so type 6 uses table entry 2.
  const int cls = texts.level != 999 ? texts.level : g_LogClassOfType[static_cast<std::size_t>(t)];
  std::string line = std::to_string(index);
  for (const std::string& part :
       {std::string(LogClassName(cls)), std::string(LogTypeName(t)), FormatTimeStamp(e.Time, true),
        Utf8(texts.sender), Utf8(texts.receiver), Utf8(texts.info)}) {
    line += ';';
    line += part;
  }
  return line;
}

LogExportResult ExportLogText(CLog& log, uint32_t count, const std::string& path, uint32_t displayMode,
                              const NodeMapTable& aliases) {
  // A FIFO or device chosen as the target is refused, never waited on.
  const int fd = ui::OpenUserFileFd(path, FileAccess::Write);
  if (fd < 0) return LogExportResult::NotCreated;
  LogExportResult result = LogExportResult::Written;
  std::string buffer;
  uint64_t lastTime = 0;
  for (uint32_t i = 0; i < count; ++i) {
    S_LOG_ENTRY e;
    // The store reports times that go backwards once and still hands out
    // the entry: it is exported in its place.
    if (!log.ReadEntry(e, i, lastTime)) continue;
    lastTime = e.Time;
    buffer += LogExportLine(i, e, displayMode, aliases);
    buffer += "\r\n";
    if (buffer.size() >= 64 * 1024) {
      if (!WriteAll(fd, buffer)) {
        result = LogExportResult::WriteError;
        // Emptied so that the write after the loop does not try the failed block again.
        buffer.clear();
        break;
      }
      buffer.clear();
    }
  }
  if (!buffer.empty() && !WriteAll(fd, buffer)) result = LogExportResult::WriteError;
  // close() can report a write error that write() did not. It stands first in the condition, so
  // the descriptor is closed whatever the result so far.
  if (::close(fd) != 0 && result == LogExportResult::Written) result = LogExportResult::WriteError;
  return result;
}

int64_t FindLogEntryAtTime(CLog& log, uint32_t count, uint64_t time) {
  if (count == 0) return -1;
  int64_t before = -1;
  uint64_t beforeTime = 0;
  for (uint32_t i = 0; i < count; ++i) {
    S_LOG_ENTRY e;
    if (!log.ReadEntry(e, i, 0)) continue;
    if (e.Time == time) return i;
    // With >= a later entry of equal time wins: for times 10, 30, 20, 30 and a search for 35 the
    // result is entry 3.
    if (e.Time < time && (before < 0 || e.Time >= beforeTime)) {
      before = i;
      beforeTime = e.Time;
    }
  }
  return before >= 0 ? before : 0;
}

}  // namespace vx::ui
