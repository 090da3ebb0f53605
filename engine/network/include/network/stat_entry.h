// The statistics row and the two statistics tables.
//
// Threads: one writer. While a run is active the data fetch thread writes
// Value, Snapshot, ResetTime, SnapshotTime, ResetFlag and Mark (resets and
// snapshots requested by the windows are applied by it between blocks);
// readers load counters with relaxed atomic loads (std::atomic_ref). Shown,
// Difference, FirstTime and LastTime belong to the windows, except that a
// requested reset clears FirstTime (and, for the rows of a node without an
// open window, Difference and LastTime); every access is a relaxed atomic
// one (StatLoad, StatStore in network/statistics.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct S_STAT_ENTRY {
  char Name[64];
  uint64_t Value;
  uint64_t Shown;
  uint64_t Snapshot;
  uint64_t Difference;
  uint64_t ResetTime;     // seconds since 1970
  uint64_t SnapshotTime;  // seconds
  uint64_t FirstTime;     // seconds
  uint64_t LastTime;      // seconds
  uint32_t Levels;        // 0x1 L0, 0x2 L1, 0x4 L2, 0x8 L3
  uint32_t ResetFlag;
  uint32_t Mark;          // 0..4
  uint32_t Format;        // 1 count, 2 ticks, 3 bytes, 4 thousandths of a per cent
};
static_assert(sizeof(S_STAT_ENTRY) == 144);

inline constexpr int kGlobalStatRows = 43;
inline constexpr int kNodeStatRows = 47;

extern S_STAT_ENTRY g_StatGlobal[kGlobalStatRows];
extern S_STAT_ENTRY g_StatNodeTemplate[kNodeStatRows];
extern S_STAT_ENTRY g_StatNode[256][kNodeStatRows];
