// The log at the start and end of a run: reopened (truncated when asked),
// "Logstart" and "Extenderbox" at the start, "Logend" at the end of a run
// that logged its start.
#include "core/element_stream.h"
#include "core/host.h"
#include "core/run_state.h"
#include "files/log_run.h"
#include "files/log_store.h"
#include "platform/folders.h"

namespace vx {

void LogRunStart(LogRun& run) {
  LogFilter filter;
  bool clear = false;
  std::string path;
  {
    std::lock_guard lock(ParamsMutex());
    filter = LogFilterOf(g_Parameters);
    clear = g_Parameters.LogClearOnConnect != 0;
    path = DefaultLogPath(g_Parameters);
  }
  g_Log.Close();
  g_LogItemCount.store(0);
  EnsureFolder(DataFolder());
  uint32_t count = 0;
  g_Log.Open(clear, path.c_str(), &count, false);
  g_LogItemCount.store(count);

  // A new or emptied log starts its first page now; an appended log keeps
  // the times of its pages.
  const uint64_t start = g_TimeBase.load();
  if (count == 0) g_Log.ResetPages(start);

  run.logStarted_ = WriteLogEntry(S_LOG_ENTRY{start, LOG_LOGSTART}, filter);
  const uint32_t box = g_AlarmOutputState.load();
  if (box == 2) {
    S_LOG_ENTRY e{start, LOG_EXTENDERBOX};
    e.Param1 = 1;
    WriteLogEntry(e, filter);
  }
  run.extenderBoxState_ = box;
  Host().Notify(WindowNotice::LogReset, static_cast<int32_t>(g_Log.Generation()));
}

void LogRunEnd(LogRun& run, uint64_t time) {
  // A run that wrote no "Logstart" (the log off, a stop before the start, a
  // replay whose file could not be opened) writes no "Logend" either; one
  // that did writes it even when the log was switched off meanwhile.
  if (!run.logStarted_) return;
  LogFilter filter;
  {
    std::lock_guard lock(ParamsMutex());
    filter = LogFilterOf(g_Parameters);
  }
  filter.active = true;
  WriteLogEntry(S_LOG_ENTRY{time, LOG_LOGEND}, filter);
  run.logStarted_ = false;
}

}  // namespace vx
