// Run state and the flags that the data fetch thread shares with the windows
// and the other workers; kept in core for every concern that reads or sets
// them, the data fetch thread writing most. All atomic.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr uint32_t RUN_IDLE = 1;
inline constexpr uint32_t RUN_ONLINE = 2;
inline constexpr uint32_t RUN_SIMULATION = 4;

extern std::atomic<uint32_t> g_ConnectState;        // RUN_IDLE, RUN_ONLINE, RUN_SIMULATION
extern std::atomic<uint32_t> g_bStopDataFetch;      // stop request to the data fetch thread

// Bit-rate check hand-shake: 0 idle, 1 requested, 2 check thread running.
// The fetch thread moves 0->1 and 1->2 (or 1->0 when dropped), the check thread 2->0.
extern std::atomic<uint32_t> g_nBitRateCheckState;
extern std::atomic<uint32_t> g_nExpectedBitRate;
extern std::atomic<uint32_t> g_bWarnWrongBitRate;
extern std::atomic<uint32_t> g_bWarnSeveralBitRates;
extern std::atomic<uint32_t> g_bWarnUnspecifiedBitRate;

// Adapter buffer fill level: highest since last shown / peak since "Reset".
extern std::atomic<uint8_t> g_SramLoad;
extern std::atomic<uint8_t> g_SramPeak;

// Network status shown in status pane 1: 0 none, 2 traffic, 3 set by the decoder.
extern std::atomic<uint32_t> g_NetStatus;

// Alarm output: switched on; manual reset asked for; extender box absent (1)
// or present (2), 0 unknown.
extern std::atomic<uint32_t> g_AlarmOutputActive;
extern std::atomic<uint32_t> g_bAlarmResetRequest;
extern std::atomic<uint32_t> g_AlarmOutputState;

// Request from the net map to clear every node's error flag.
extern std::atomic<uint32_t> g_bResetNodeErrors;
// Reorganize the replayed file at the end of the replay.
extern std::atomic<uint32_t> g_bReorganizeRecordFile;
// The trigger was seen (status pane 7); cleared at every online start.
extern std::atomic<uint32_t> g_bTriggerOccurred;
// Protocol monitor recording on.
extern std::atomic<uint32_t> g_bApeRecording;
// Active nodes in the net (status pane 1).
extern std::atomic<uint32_t> g_nActiveNodes;
