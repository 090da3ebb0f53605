// Engine-private: not on the include path of the windows.
// The log store in a run: the run-start reset and "Logstart"; "Logend" at
// the end, only for a run whose "Logstart" was written (a run's entries
// always pair).
//
// Thread: the data fetch thread.
#pragma once

#include <cstdint>

namespace vx {

class LogRun;
void LogRunStart(LogRun& run);
void LogRunEnd(LogRun& run, uint64_t time);

// The log's part of a run; only the two calls above write it.
class LogRun {
 public:
  // "Logstart" written: the run's "Logend" pairs with it.
  bool Started() const { return logStarted_; }
  // The extender box as the run's start found it.
  uint32_t ExtenderBoxState() const { return extenderBoxState_; }

 private:
  friend void LogRunStart(LogRun& run);
  friend void LogRunEnd(LogRun& run, uint64_t time);

  bool logStarted_ = false;
  uint32_t extenderBoxState_ = 0;
};

}  // namespace vx
