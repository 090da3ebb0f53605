// Engine-private: not on the include path of the windows.
// The periodic statistics of a run (public: ResetStatistics and
// ResetStatisticsTimes in network/statistics.h).
//
// Thread: the data fetch thread, inside the block's section.
#pragma once

namespace vx {

// The statistics job (throughput, load), once per 305 wraps.
void RunStatisticsJob();
void UpdateNodeLoad();

}  // namespace vx
