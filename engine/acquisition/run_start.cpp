/*
 * Takes a front end's choices through the checks, the run state and the thread start, and
 * afterwards winds the run down. StartRun admits a start only when the system is idle and branches
 * into capture or replay; both fill the thread's argument, set the run state before the thread
 * exists, and hand over to StartThread, which takes the state back on failure. A flag set by the
 * start tells ConcludeRun whether an adapter has to be stopped. Refusals travel back in
 * RunStartResult, which RunStartMessage turns into a box.
 */
#include "acquisition/run_start.h"

#include <atomic>
#include <mutex>

#include "acquisition/data_fetch.h"
#include "acquisition/disk_check.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/shortage_texts.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "driver/driver_interface.h"
#include "files/node_map.h"
#include "files/record_file_names.h"
#include "network/statistics.h"
#include "network/status_indicators.h"
#include "platform/clock.h"
#include "plugins/plugin_server.h"

namespace vx {

namespace {

constexpr uint32_t kTxtBitRateOutOfRange = 25003;
constexpr uint32_t kTxtTimeoutOutOfRange = 25004;

// The record file name the low-disk warning was given for (given again once
// the name changes).
std::mutex g_diskWarnedMutex;
// Empty means that no warning has been given.
std::string g_diskWarnedFor;

// The run started last was a capture that has not been concluded.
std::atomic<bool> g_captureToConclude{false};

// Works on a copy so that the settings lock is not held while plug-ins are told or the user is
// asked.
S_PARAMETERS ParamsCopy() {
  std::lock_guard lock(ParamsMutex());
  return g_Parameters;
}

// The disk of a recording: false when it is too full to start. A low disk
// warns once per record file name and the start goes on.
bool CheckDisk(const std::string& recordFileName, const RunStartOptions& options, RunStartResult& result) {
  {
    std::lock_guard lock(g_diskWarnedMutex);
    // An empty record file name never matches, so it is warned about on each start.
    if (!g_diskWarnedFor.empty() && g_diskWarnedFor == recordFileName) return true;
  }
  const std::string folder = RecordFileFolder(recordFileName);
  const DiskVerdict verdict = JudgeDiskSpace(options.diskQuery(folder));
  switch (verdict) {
    case DiskVerdict::Enough: return true;
    case DiskVerdict::TooLow:
      result.error = RunStartError::DiskSpaceTooLow;
      result.folder = folder;
      return false;
    case DiskVerdict::Low:
    case DiskVerdict::Unknown: {
      // The box is shown before the mutex is taken, so nobody waits for the lock while the user
      // reads it.
      Host().ShowMessage({DiskVerdictText(verdict, folder), "Warning", BoxIcon::Warning, options.owner});
      std::lock_guard lock(g_diskWarnedMutex);
      g_diskWarnedFor = recordFileName;
      return true;
    }
  }
  return true;
}

// The state is stored first, so the front end's callback and the plug-ins already find the new
// one. It must also be set before StartDataFetch, which expects RUN_ONLINE or RUN_SIMULATION.
void RunStateSet(const RunStartOptions& options, uint32_t state) {
  g_ConnectState.store(state);
  if (options.runStateSet) options.runStateSet();
  NotifyPluginsRunState(state);
}

// The thread, or the run state back to idle when it cannot be started.
void StartThread(const S_DATA_FETCH_PARAM& param, RunStartResult& result) {
  if (StartDataFetch(param)) return;
  result.shortage = WhyNoThread();
  // RunStateSet has already announced the run, so it is undone here for the plug-ins too. If the
  // state stayed as it was, the next StartRun would answer NotIdle.
  g_ConnectState.store(RUN_IDLE);
  NotifyPluginsRunState(RUN_IDLE);
  result.error = RunStartError::ThreadNotStarted;
}

// A recording never goes over the file chosen for replay.
bool RecordFileAllowed(const RunChoices& choices, RunStartResult& result) {
  // Both names are resolved first, so with automatic names the files really used are compared, not
  // the settings' spelling. An empty answer means no conflict.
  std::string replayed = RecordFileOverwritingReplayFile(RecordFileOf(choices), ReplayFileOf(choices));
  if (replayed.empty()) return true;
  result.error = RunStartError::RecordOntoReplayFile;
  result.file = std::move(replayed);
  return false;
}

RunStartResult StartCapture(const RunStartOptions& options, const RunChoices& choices) {
  RunStartResult result;
  result.online = true;
  g_bTriggerOccurred.store(0);
  S_DATA_FETCH_PARAM param;
  param.Choices = choices;
  param.MainDlg = options.owner;

  // The conflict check comes before the disk check, and both come before the adapter is touched: a
  // start refused here leaves the adapter and the time base as they were. Without a recording
  // neither check runs.
  if (!choices.recordToFile ||
      (RecordFileAllowed(choices, result) && CheckDisk(choices.recordFile, options, result))) {
    // The time base starts at whole wall-clock seconds, converted to ticks; the statistics times
    // are reset to the same value so that both count from one origin.
    g_TimeBase.store(static_cast<uint64_t>(WallClockSeconds()) * kTicksPerSecond);
    ResetStatisticsTimes(g_TimeBase.load());
    DrvReset(options.owner);
    result = SetUpAdapterForRun(options.owner);
    if (result.Started()) {
      // Reached only with the adapter set up. The trigger table goes out before the thread starts
      // fetching.
      RunStateSet(options, RUN_ONLINE);
      SetHwTrigger(options.owner);
      StartThread(param, result);
    }
  }
  // A refused capture stores false, so a later ConcludeRun does not stop the adapter for it.
  g_captureToConclude.store(result.Started());
  g_NodeAlias.Set(g_GlobalNodeMap.Get());
  return result;
}

RunStartResult StartReplay(const RunStartOptions& options, const RunChoices& choices) {
  RunStartResult result;
  const S_PARAMETERS p = ParamsCopy();
  S_DATA_FETCH_PARAM param;
  param.Choices = choices;
  param.Choices.recordToFile = false;  // a replay writes no record file
  param.MainDlg = options.owner;

  RunStateSet(options, RUN_SIMULATION);
  // With the global node map switched off, the names come from the replayed file's map; otherwise
  // the current aliases stay.
  if (!p.UseGlobalNodeMap) g_NodeAlias.Set(g_FileNodeMap.Get());
  // Cleared before the question, so a No, or no question at all, leaves a request from an earlier
  // replay without effect. It must be settled before the thread starts, because the run reads it.
  g_bReorganizeRecordFile.store(0);
  if (options.offerReorganize &&
      Host().Ask({"Reorganize record file?", "User decision", BoxIcon::Question, options.owner}, BoxButtons::YesNo) ==
          BoxAnswer::Yes)
    g_bReorganizeRecordFile.store(1);
  g_captureToConclude.store(false);
  StartThread(param, result);
  return result;
}

}  // namespace

RunStartResult StartRun(const RunStartOptions& options) {
  // Both are needed: the state can already be idle while the last run's thread is still finishing
  // its work.
  if (g_ConnectState.load() != RUN_IDLE || DataFetchActive()) {
    RunStartResult busy;
    busy.error = RunStartError::NotIdle;
    return busy;
  }
  const RunChoices& choices = options.choices;
  const RunStartResult result = choices.online ? StartCapture(options, choices) : StartReplay(options, choices);
  // Also after a refused start: the indicators' flags of the last run go.
  g_bTimeoutSeen.store(0);
  g_bReconSeen.store(0);
  Host().Notify(WindowNotice::NetMapClearInactive);
  return result;
}

void ConcludeRun(OwnerToken owner) {
  // The thread is joined first, so it no longer uses the adapter when the stop is sent. The
  // exchange clears the flag, so a second call sends no second stop.
  JoinDataFetchThread();
  if (g_captureToConclude.exchange(false)) DrvStop(owner);
}

void ForgetDiskWarning() {
  std::lock_guard lock(g_diskWarnedMutex);
  g_diskWarnedFor.clear();
}

// The switch has no default, so a compiler that checks enum switches can point out a new error
// value without a text. Values that only break leave the text empty.
MessageBoxRequest RunStartMessage(const RunStartResult& result) {
  MessageBoxRequest box{{}, ResString(ids::kError), BoxIcon::Error, kMainWindow};
  switch (result.error) {
    case RunStartError::DiskSpaceTooLow: box.text = DiskVerdictText(DiskVerdict::TooLow, result.folder); break;
    case RunStartError::RecordOntoReplayFile: box.text = RecordOntoReplayFileText(result.file); break;
    case RunStartError::UnspecifiedBitRate: box.text = "Unspecified bit rate detected."; break;
    case RunStartError::BitRateOutOfRange:
      box.text = FormatWithNumber(ResString(kTxtBitRateOutOfRange), result.value);
      break;
    case RunStartError::TimeoutOutOfRange:
      box.text = FormatWithNumber(ResString(kTxtTimeoutOutOfRange), result.value);
      break;
    case RunStartError::ThreadNotStarted:
      // A thread that cannot be had.
      box.text = NoThreadText(ResString(result.online ? ids::kCaptureNotStarted : ids::kReplayNotStarted), result.shortage);
      break;
    case RunStartError::None:
    case RunStartError::NotIdle:
    case RunStartError::BitRateUnreadable:
    case RunStartError::SeveralBitRatesDeclined:
    case RunStartError::WrongBitRateCancelled:
    case RunStartError::AdapterRefused: break;
  }
  return box;
}

}  // namespace vx
