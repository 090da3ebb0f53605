#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "acquisition/bitrate_check.h"
#include "acquisition/block_sources.h"
#include "acquisition/data_fetch.h"
#include "acquisition/replay_hooks.h"
#include "acquisition/run_outputs.h"
#include "acquisition/stream_control.h"
#include "acquisition/fetch_run.h"
#include "core/parameters.h"
#include "core/replay_points.h"
#include "core/run_faults.h"
#include "core/run_state.h"
#include "core/shortage_texts.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "decode/alarm_output.h"
#include "decode/decoder_run.h"
#include "driver/driver_interface.h"
#include "files/log_run.h"
#include "files/log_store.h"
#include "files/record_file_names.h"
#include "files/record_to_file.h"
#include "fingerprint/fingerprint_feed.h"
#include "network/node_tables.h"
#include "network/statistics.h"
#include "network/statistics_job.h"
#include "platform/clock.h"
#include "platform/named_sync.h"
#include "platform/regular_file.h"
#include "platform/thread_priority.h"
#include "platform/thread_start.h"
#include "plugins/plugin_senders.h"
#include "plugins/plugin_server.h"

S_DATA_FETCH_PARAM g_DataFetchParam;

namespace vx {

namespace {

void RaiseToMax(std::atomic<uint8_t>& value, uint8_t level) {
  uint8_t cur = value.load(std::memory_order_relaxed);
  while (level > cur && !value.compare_exchange_weak(cur, level, std::memory_order_relaxed)) {
  }
}

std::shared_ptr<ManualResetEvent> FinishedEvent() {
  return CreateNamedEvent(kDataFetchFinishedEvent, true);
}

// ---------------------------------------------------------------------------
// Start of a run.

void FixOnlineSettings(FetchRun& run) {
  std::lock_guard lock(ParamsMutex());
  const S_PARAMETERS& p = g_Parameters;
  DecodingSettings s;
  s.bitRateIndex = p.BitRateIndex;
  s.timeoutIndex = p.ExtTimeoutIndex;
  s.captureAllItt = p.IttAlwaysOn != 0;
  s.captureFirstNodeItt = p.IttFirstNodeAlwaysOn != 0;
  s.circlink = p.NetworkType == 1;
  s.pageSize = PageSizeOf(s.circlink, p.PageSizeIndex);
  FixDecodingSettings(run, s, ParametersGeneration());
}

// Opens the replayed file and reads its header; on failure the error is
// posted and the stop flag set.
void OpenReplay(FetchRun& run, const RunChoices& choices) {
  run.replayPath = ReplayFileOf(choices);
  run.replayFile = OpenRegularStream(run.replayPath, FileAccess::Read);
  if (!run.replayFile) {
    PostRunError(ids::kSimulationFileNotOpened);
    g_bStopDataFetch.store(1);
    return;
  }
  if (!ReadReplayHeader(run)) {
    PostRunError(ids::kSimulationFileCorrupt);
    g_bStopDataFetch.store(1);
    return;
  }
  Host().Notify(WindowNotice::SettingsText);
  PositionReplay(run);
  if (g_bReorganizeRecordFile.load()) CollectReplayPoints(run.record);
}

void StartRun(FetchRun& run, IDecoderOutputs& outputs, const S_DATA_FETCH_PARAM& param, BlockSource* sourceOverride,
              std::unique_ptr<BlockSource>& ownedSource) {
  run.online = g_ConnectState.load() == RUN_ONLINE;
  run.owner = param.MainDlg;
  const RunChoices& choices = param.Choices;
  run.realtimeReplay = choices.realtimeReplay;

  g_bWarnWrongBitRate.store(1);
  g_bWarnSeveralBitRates.store(1);
  g_bWarnUnspecifiedBitRate.store(1);

  uint32_t bitRateIndex = 0;
  bool logActive = false;
  {
    std::lock_guard lock(ParamsMutex());
    const S_TRIGGER_SETTINGS& t = g_Parameters.TriggerSettings;
    const bool record = run.online && choices.recordToFile;
    // The ring holds at least one word, whatever a loaded parameter file says.
    const bool preTrigger = t.TriggerActive && record && t.TriggerTarget == 0;
    BeginRecordRun(run.record, record, preTrigger ? std::size_t{std::max<uint16_t>(t.PreTriggerRecord, 1)} : 0);
    bitRateIndex = g_Parameters.BitRateIndex;
    logActive = g_Parameters.LogActive != 0;
  }

  ClearRunNodeTables();
  Host().Notify(WindowNotice::NetMapUpdateNodes, -1);
  Host().Notify(WindowNotice::NetMapClearInactive);

  if (run.online) {
    FixOnlineSettings(run);
    FreeReplayPoints();  // a new recording collects its own
    if (run.record.Recording()) OpenRecordFile(run.record, RecordFileOf(choices), ReplayFileOf(choices));
  } else if (!sourceOverride) {
    OpenReplay(run, choices);
  }
  if (!run.online) FixDecodingSettings(run, ReplayDecodingSettings());
  run.clock.SetBase(g_TimeBase.load());  // as set by the connect, the header reader or a replay point
  UseDecoderOutputs(run, outputs);
  DecoderStartRun(run);

  g_nExpectedBitRate.store(bitRateIndex);

  if (logActive && g_bStopDataFetch.load() == 0) LogRunStart(run.log);
  // The run's entries reach the file together, at the end of the first
  // block kLogHoldMs after the first of them; the log window reads them from
  // the store at once.
  g_Log.HoldWrites(true);

  ResetStatistics();
  ResetStatisticsTimes(run.online ? g_TimeBase.load() : ReplayStartTime());
  PostToMainDlg(WM_GLOBAL_STAT_UPDATE);
  PostToMainDlg(WM_NODE_STAT_UPDATE);

  run.pacingClock = PacingNowMs() * kTicksPerMs;
  if (run.online) g_bTriggerOccurred.store(0);

  if (run.online) DrvReset(run.owner);
  run.lastReplayPointTime = g_TimeBase.load();

  if (sourceOverride) {
    run.source = sourceOverride;
  } else if (run.online) {
    ownedSource = std::make_unique<DriverBlockSource>(run.owner);
    run.source = ownedSource.get();
  } else if (run.replayFile) {
    // From here on the file is read ahead: its position is the source's.
    auto fileSource = std::make_unique<FileBlockSource>(run.replayFile, run.replaySkipFrom, run.replaySkipTo);
    // Without its buffers the file gives no block and the replay ends at once.
    if (fileSource->OutOfMemory()) {
      NoteRunFault(kRunFaultNoMemory);
      ShowNoMemory("The replay file cannot be read.");
    }
    run.replaySource = fileSource.get();
    run.source = run.replaySource;
    ownedSource = std::move(fileSource);
  }
}

// ---------------------------------------------------------------------------
// One block.

void DecodeBlock(FetchRun& run, const S_DRV_DATA_BLOCK& block) {
  ParamsBlockLock lock;  // a window waiting for the block goes first
  if (run.online && run.record.Recording()) RecordBlock(run.record, run.clock, block);
  DecodeBlockWords(run, block);
  // ITT captures switched during the run reach the adapter at the block's end.
  if (const std::optional<uint32_t> mask = FollowIttCapture(run)) run.eventMaskDue = mask;
  TakeAlarmSettings(run.alarm, g_Parameters.AlarmSettings);
}

void EndBlock(FetchRun& run) {
  AlarmBlockEnd(run);

  if (run.blockHasTraffic) {
    uint32_t status = g_NetStatus.load();
    while (status != 3 && status != 2 && !g_NetStatus.compare_exchange_weak(status, 2)) {
    }
  }
  bool nodeTableChanged = run.nodeTableChanged;
  if (run.allNodesOut) {
    MarkAllNodesOut();
    nodeTableChanged = true;
  }
  if (g_bResetNodeErrors.exchange(0) != 0) {
    PublishNodeTable(true);
  } else if (nodeTableChanged) {
    PublishNodeTable(false);
  }
  if (run.sliderRefresh) {
    Host().Notify(WindowNotice::ReplayTime);
    run.sliderRefresh = false;
  }
  if (run.eventMaskDue) {
    DrvSetEventMask(static_cast<uint16_t>(*run.eventMaskDue), run.owner);
    run.eventMaskDue.reset();
  }
  if (run.pollExtenderBox) {
    // The extender box input is polled; its value is not used further.
    run.pollExtenderBox = false;
    uint32_t box = 0;
    DrvGetAlarmOutput(&box, run.owner);
  }

  // A check only requested when a stop comes is dropped; one that cannot be
  // started returns to idle, so the run can end.
  uint32_t requested = 1;
  if (g_bStopDataFetch.load() != 0 || !run.online) {
    g_nBitRateCheckState.compare_exchange_strong(requested, 0);
  } else if (g_nBitRateCheckState.compare_exchange_strong(requested, 2)) {
    if (!StartBitRateCheckThread(g_nExpectedBitRate.load())) g_nBitRateCheckState.store(0);
  }

  g_Log.FlushIfDue();
  PaceReplay(run);
}

bool ProcessBlock(FetchRun& run, S_DRV_DATA_BLOCK& block) {
  BeginDecodeBlock(run);

  const bool stopAsked = g_bStopDataFetch.load() != 0;
  const bool fetched = run.source && run.source->Fetch(block);
  if (fetched && block.Length > 8) {
    RaiseToMax(g_SramLoad, block.FillLevel);
    RaiseToMax(g_SramPeak, block.FillLevel);
  }
  if (!fetched) {
    // An adapter that fails a data request ends the run (the driver's box
    // has told why); a replayed file simply ends.
    if (run.online && run.source && !stopAsked) NoteRunFault(kRunFaultAdapterFailed);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    g_bStopDataFetch.store(1);
    return false;
  }
  if (!block.LengthValid()) {
    // A faulty stream: the whole words within the block are still used, then
    // the run ends. Nothing past the payload is ever read.
    PostRunError(ids::kStreamError);
    g_bStopDataFetch.store(1);
    block.Length = static_cast<uint16_t>(block.WholeWords() * kRawElementSize);
  }

  SendRawBlockToPlugIns(block);
  FeedBlockToFingerPrint(block);
  DecodeBlock(run, block);
  SyncRecordFileData(run.record);
  FlushPlugInMessages();  // the block's elements go to the plug-ins outside the section
  EndBlock(run);
  return true;
}

// ---------------------------------------------------------------------------
// End of a run.

// The steps of a run's end that may need memory (the record file's end, the
// windows' notices).
void ExitRunSteps(FetchRun& run) {
  FinishTimedRecording(run.record);

  if (run.replayFile) {
    std::fclose(run.replayFile);
    run.replayFile = nullptr;
  }
  CopyLiveNodesToPublished();

  if (run.reorganize) {
    const InfoToken info = Host().ShowInfo(run.owner, ResString(ids::kReorganizing));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ReorganizeReplayedFile(run);
    Host().HideInfo(info);
  }
  EndRecordRun(run.record);
  g_bApeRecording.store(0);
  g_nActiveNodes.store(0);
  {
    std::lock_guard lock(ParamsMutex());  // the figures read their settings
    UpdateNodeLoad();
    PublishRunNodeFigures(run);
  }
  g_NetStatus.store(0);
  Host().Notify(WindowNotice::Indicator, 1, 0);
  Host().Notify(WindowNotice::Indicator, 2, 0);
  Host().Notify(WindowNotice::Indicator, 3, 0);
  if (!run.online) Host().Notify(WindowNotice::ReplayTime);
  Host().Notify(WindowNotice::StatRequestUpdate);
  Host().Notify(WindowNotice::NetMapUpdateNodes, -1);
  Host().Notify(WindowNotice::SramLoad);
  Host().Notify(WindowNotice::FingerprintCancelCreation);
}

// The end of a run; what needs no memory (the protocol monitor's recording,
// the log's hold and its run end, the alarm output) ends also when an earlier
// step ran out of it, before the shortage goes on to the run's thread.
void ExitRun(FetchRun& run) {
  std::exception_ptr shortage;
  try {
    ExitRunSteps(run);
  } catch (const std::bad_alloc&) {
    shortage = std::current_exception();
    g_bApeRecording.store(0);
  }
  g_bStopDataFetch.store(0);
  g_Log.HoldWrites(false);
  LogRunEnd(run.log, g_TimeBase.load() + kWrapTicks);

  AlarmRunEnd(run);
  if (shortage) std::rethrow_exception(shortage);
}

// The engine's part of the run's end (after a whole end the stop flag and the
// net status are 0 already); the windows' part follows once the run no longer counts as active. Also after
// an end that memory cut short.
void EndRunState() noexcept {
  g_bStopDataFetch.store(0);
  g_NetStatus.store(0);
  g_SramLoad.store(0);
  g_ConnectState.store(RUN_IDLE);
  try {
    NotifyPluginsRunState(RUN_IDLE);
  } catch (const std::bad_alloc&) {
    // The plug-ins hear of the next run's state.
  }
}

// Memory ran out on the run's thread: the run ends, told once.
void EndForMemory(bool& told) noexcept {
  g_bStopDataFetch.store(1);
  if (told) return;
  told = true;
  NoteRunFault(kRunFaultNoMemory);
  ShowNoMemory("The run has been ended.");
}

// The run from its start to its end. Memory that runs out in a block ends
// the run there; the end then runs as after a stop.
void RunWhole(const S_DATA_FETCH_PARAM& param, BlockSource* sourceOverride, bool& told) {
  FetchRun run;
  RunOutputs outputs(run);
  std::unique_ptr<BlockSource> ownedSource;
  S_DRV_DATA_BLOCK block{};
  try {
    StartRun(run, outputs, param, sourceOverride, ownedSource);
  } catch (const std::bad_alloc&) {
    EndForMemory(told);
  }
  while (g_bStopDataFetch.load() == 0 || g_nBitRateCheckState.load() == 2) {
    try {
      ProcessBlock(run, block);
    } catch (const std::bad_alloc&) {
      EndForMemory(told);
      // A bit-rate question still open keeps the loop going: slowly.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The source (and its reader of the replayed file) goes before the file.
  run.source = nullptr;
  run.replaySource = nullptr;
  ownedSource.reset();

  ExitRun(run);
}

// The thread of the current run; only the controlling thread touches it.
std::mutex g_controlMutex;
std::thread g_thread;
std::atomic<bool> g_active{false};
// The event the run's thread sets at its end, had before the thread starts.
std::shared_ptr<ManualResetEvent> g_finished;

}  // namespace

void DataFetchThread(S_DATA_FETCH_PARAM* param, BlockSource* sourceOverride) {
  SetCurrentThreadPriority(ThreadPriority::Highest);
  const std::shared_ptr<ManualResetEvent> finished = g_finished;  // reset by StartDataFetch

  bool told = false;
  try {
    RunWhole(*param, sourceOverride, told);
  } catch (const std::bad_alloc&) {
    // The run's state could not be had, or its end ran out of memory.
    EndForMemory(told);
  }
  EndRunState();
  // The run is over before the windows hear of it: a handler of RunFinished
  // finds DataFetchActive() false and may start the next run at once (that
  // start joins this thread, which only returns from here).
  g_active.store(false);
  finished->Set();
  try {
    Host().RunFinished();
  } catch (const std::bad_alloc&) {
    // The windows find the run ended at their next look at the run state.
  }
}

bool StartDataFetch(const S_DATA_FETCH_PARAM& param, BlockSource* sourceOverride) {
  std::lock_guard lock(g_controlMutex);
  if (g_active.load()) return false;
  if (g_thread.joinable()) g_thread.join();
  const uint32_t state = g_ConnectState.load();
  if (state != RUN_ONLINE && state != RUN_SIMULATION) return false;

  g_DataFetchParam = param;
  g_bStopDataFetch.store(0);
  ClearRunFaults();
  g_finished = FinishedEvent();
  g_finished->Reset();
  g_active.store(true);
  if (!TryStartThread(g_thread, DataFetchThread, &g_DataFetchParam, sourceOverride)) {
    g_active.store(false);
    g_finished->Set();
    return false;
  }
  return true;
}

void RequestDataFetchStop() { g_bStopDataFetch.store(1); }

bool DataFetchActive() { return g_active.load(); }

bool WaitDataFetchFinished(std::chrono::milliseconds timeout) {
  return FinishedEvent()->WaitFor(timeout);
}

void JoinDataFetchThread() {
  std::lock_guard lock(g_controlMutex);
  if (!g_active.load() && g_thread.joinable()) g_thread.join();
}

}  // namespace vx
