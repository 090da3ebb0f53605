// What went wrong in a run: the faults its error boxes tell of, kept as bits
// for the front ends that word them themselves (the program without windows).
//
// Threads: PostRunError on the run's thread, ClearRunFaults at a start (the
// controlling thread, no run active), LastRunFaults anywhere.
#pragma once

#include <cstdint>

namespace vx {

// What went wrong in a run, as its error boxes tell it (bits).
enum RunFault : uint32_t {
  kRunFaultRecordFileNotOpened = 1u << 0,  // "Record-File not opened"
  kRunFaultRecordWriteFailed = 1u << 1,    // "Write error! Disk full?"
  kRunFaultReplayNotOpened = 1u << 2,      // "Simulationfile not opened"
  kRunFaultReplayCorrupt = 1u << 3,        // "Simulation file corrupt"
  kRunFaultStreamError = 1u << 4,          // a block of a bad length
  kRunFaultReorganizeFailed = 1u << 5,     // "Reorganizing of record file failed"
  kRunFaultAdapterFailed = 1u << 6,        // the adapter failed a data request (its driver box)
  kRunFaultNoMemory = 1u << 7,             // "Not enough memory": the run could not start or go on
};
// The faults of the run that ended last (or of the one running); cleared by
// every start.
uint32_t LastRunFaults();

// An error of the run: posted as its error box by string ID and kept among
// the run's faults.
void PostRunError(uint32_t stringId);
// A fault told by its own box (a driver error, "Not enough memory"): kept
// among the run's faults only.
void NoteRunFault(uint32_t fault);
void ClearRunFaults();

}  // namespace vx
