// The log's text export and its search by time: both walk the whole log
// file in file order, whatever page, view filter or node-ID mode the window
// shows, and keep entries whose times go backwards (a log that the store
// reports as corrupted stays readable).
//
// GUI thread (they read the store through its own lock).
#pragma once

#include <cstdint>
#include <string>

#include "files/log_entry.h"

namespace vx {
class CLog;
}  // namespace vx

namespace vx::ui {


// One export line without its end: "index;class;type;time stamp;sender;
// receiver;info", node IDs in the display mode, texts UTF-8.
std::string LogExportLine(uint32_t index, const S_LOG_ENTRY& e, uint32_t displayMode, const NodeMapTable& aliases);

enum class LogExportResult { Written, NotCreated, WriteError };
// Writes every readable entry 0 .. count - 1 as a line ending in CR LF
// (created or emptied first). A write error stops the export at that entry;
// the lines written so far stay.
LogExportResult ExportLogText(CLog& log, uint32_t count, const std::string& path, uint32_t displayMode,
                              const NodeMapTable& aliases);

// The entry a time stands for: the first entry with exactly that time;
// without one the last entry of the latest time before it; entry 0 when
// every entry is later; -1 for an empty log. Out-of-order times are
// compared one by one, none is skipped.
int64_t FindLogEntryAtTime(CLog& log, uint32_t count, uint64_t time);

}  // namespace vx::ui
