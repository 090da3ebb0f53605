// The data fetch thread: the one worker that drives a run (online capture or
// replay). It fetches data blocks from its source, hands them to the
// plug-ins, the fingerprint engine and the record file, decodes every word and
// runs the block-end work; its exit closes files, writes "Logend" and returns
// the system to idle.
//
// Threads: StartDataFetch, RequestDataFetchStop and the queries are called on
// the GUI thread (tests: any one controlling thread). The run itself happens
// on its own thread. A stop only sets the stop flag and returns. At the end
// of the run DataFetchActive() turns false, then the event
// "DataFetchThreadFinished" is set, and last IHost::RunFinished is called,
// so its handler may start the next run at once.
#pragma once

#include <chrono>
#include <cstdint>

#include "acquisition/run_choices.h"
#include "core/element_stream.h"
#include "core/host.h"
#include "core/run_faults.h"

// The thread's argument, filled by the connect: the run's choices (whether
// a capture writes a record file, the files, the replay's pacing), which the
// run takes as they are, and the window that owns the run.
struct S_DATA_FETCH_PARAM {
  vx::RunChoices Choices;
  vx::OwnerToken MainDlg = vx::kMainWindow;
};

extern S_DATA_FETCH_PARAM g_DataFetchParam;

namespace vx {

inline constexpr const char* kDataFetchFinishedEvent = "DataFetchThreadFinished";

// Where a run's blocks come from: the adapter's driver, a replayed record
// file, or a test's script.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // The next block; false when the source failed or has ended.
  virtual bool Fetch(S_DRV_DATA_BLOCK& block) = 0;
};

// Starts a run with g_ConnectState already RUN_ONLINE or RUN_SIMULATION.
// Refused (false) while the previous run has not finished. The stop flag is
// cleared here, so a stop meant for an earlier run never ends this one.
// sourceOverride replaces the driver or the replayed file (tests).
bool StartDataFetch(const S_DATA_FETCH_PARAM& param, BlockSource* sourceOverride = nullptr);

// Asks the running run to stop; never waits.
void RequestDataFetchStop();

// True from a start until the run's engine work has ended (already false
// when IHost::RunFinished is called).
bool DataFetchActive();

// Waits for the end of the run (tests and shutdown); true when it ended.
bool WaitDataFetchFinished(std::chrono::milliseconds timeout);

// Joins the thread of a finished run (nothing when none).
void JoinDataFetchThread();


// The thread procedure: one whole run on the calling thread.
void DataFetchThread(S_DATA_FETCH_PARAM* param, BlockSource* sourceOverride);

}  // namespace vx
