// The faults of the run that ended last (or of the one running).
#include "core/run_faults.h"

#include <atomic>

#include "core/host.h"
#include "core/string_ids.h"

namespace vx {

namespace {

// One bit set per kind of fault; bits add up until ClearRunFaults().
std::atomic<uint32_t> g_runFaults{0};

// An ID that stands for no run fault gives 0, which leaves the mask unchanged when it is or-ed in.
uint32_t FaultOf(uint32_t stringId) {
  switch (stringId) {
    case ids::kRecordFileNotOpened: return kRunFaultRecordFileNotOpened;
    case ids::kWriteErrorDiskFull: return kRunFaultRecordWriteFailed;
    case ids::kSimulationFileNotOpened: return kRunFaultReplayNotOpened;
    case ids::kSimulationFileCorrupt: return kRunFaultReplayCorrupt;
    case ids::kStreamError: return kRunFaultStreamError;
    case ids::kReorganizeFailed: return kRunFaultReorganizeFailed;
    default: return 0;
  }
}

}  // namespace

void PostRunError(uint32_t stringId) {
  // Noted before the message is posted, so whoever handles the message already finds the fault in
  // LastRunFaults().
  g_runFaults.fetch_or(FaultOf(stringId));
  PostToMainDlg(WM_ERROR_BOX, stringId);
}

void NoteRunFault(uint32_t fault) { g_runFaults.fetch_or(fault); }

void ClearRunFaults() { g_runFaults.store(0); }

uint32_t LastRunFaults() { return g_runFaults.load(); }

}  // namespace vx
