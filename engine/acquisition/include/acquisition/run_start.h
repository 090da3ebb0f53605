// Starting a run and concluding it: the one sequence that the windows and the
// program without windows share. An online start checks the disk of a
// recording, resets the adapter, checks the bit rate and sets up the adapter
// (speed, extender box, event mask), sets the run state, tells the plug-ins,
// sends the hardware trigger table and starts the data fetch thread; a replay
// start sets the run state, tells the plug-ins, takes the file's node map,
// may ask whether to reorganize the file and starts the thread. What went
// wrong comes back as a value; each front end words it (RunStartMessage).
//
// Threads: the controlling thread (the GUI thread of the windows, the main
// thread of the program without windows), which holds no engine lock: the
// start may ask the user (IHost::Ask) on it. Boxes that do not stop a start
// (a low disk, driver failures) go to the host as they happen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "acquisition/run_choices.h"
#include "core/host.h"
#include "platform/system_info.h"
#include "platform/thread_start.h"

namespace vx {

// The ranges the adapter's speed word takes: bit-rate indexes 0 to 9 and
// time-out extensions 0 to 3 (standard, x4, x8, x16).
inline constexpr uint32_t kMaxBitRateIndex = 9;
inline constexpr uint32_t kMaxExtTimeoutIndex = 3;

enum class RunStartError {
  None,
  NotIdle,                  // a run is still active
  DiskSpaceTooLow,          // a recording with less than 5 MB free
  RecordOntoReplayFile,     // the record file is the file chosen for replay
  BitRateUnreadable,        // the bit-rate query failed (the driver interface has told)
  SeveralBitRatesDeclined,  // "Connect anyway?" answered No
  UnspecifiedBitRate,       // the adapter detected an unspecified bit rate
  WrongBitRateCancelled,    // "Use detected?" answered Cancel
  BitRateOutOfRange,        // the bit-rate setting is outside 0 to 9
  TimeoutOutOfRange,        // the time-out extension setting is outside 0 to 3
  AdapterRefused,           // speed or event mask refused (the driver interface has told)
  ThreadNotStarted,         // the data fetch thread could not be started
};

struct RunStartResult {
  RunStartError error = RunStartError::None;
  bool online = false;  // the start was a capture (else a replay)
  uint32_t value = 0;   // the setting out of range
  std::string folder;   // the folder of the record file (disk space)
  std::string file;     // the replay file a recording would overwrite
  // Why the run's thread could not be started (ThreadNotStarted).
  ThreadShortage shortage = ThreadShortage::Memory;
  bool Started() const { return error == RunStartError::None; }
};

struct RunStartOptions {
  // Capture or replay, the files and the pacing of this run, taken as they
  // are; the settings are neither read for them nor written (the windows
  // pass RunChoicesFromSettings()).
  RunChoices choices;
  OwnerToken owner = kMainWindow;
  // A replay asks "Reorganize record file?" (the windows: a Shift key held).
  bool offerReorganize = false;
  // The free space of a folder (tests inject sizes).
  using DiskQuery = std::optional<DiskSpace> (*)(const std::string& folder);
  DiskQuery diskQuery = &FolderDiskSpace;
  // Called right after the run state has changed, before the start goes on
  // (the windows refresh their run controls).
  std::function<void()> runStateSet;
};

// Starts a run in the operating mode of its choices when the system is idle.
RunStartResult StartRun(const RunStartOptions& options);

// Before an online run: the detected bit rate against the setting (with its
// questions), the settings' indexes checked, then speed word, extender box
// state and event mask sent to the adapter. Started() when the run may start.
RunStartResult SetUpAdapterForRun(OwnerToken owner);

// After the run has finished (IHost::RunFinished, or its end waited for):
// its thread is joined and the adapter told to stop after a capture.
void ConcludeRun(OwnerToken owner);

// The low-disk warning is given once per record file name; forgets it.
void ForgetDiskWarning();

// What the user is told about a refused start: the box's text, caption and
// icon. The text is empty when the user knows already (the driver interface
// reported, or the user declined a question).
MessageBoxRequest RunStartMessage(const RunStartResult& result);

}  // namespace vx
