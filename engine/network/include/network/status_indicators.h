// Status indicators the decoder sets and the status bar clears (g_NetStatus
// and g_nActiveNodes are in run_state.h). All atomic.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> g_bTimeoutSeen;
extern std::atomic<uint32_t> g_bReconSeen;
extern std::atomic<uint32_t> g_bFpgaErrorSeen;
extern std::atomic<uint32_t> g_bDataOverflowSeen;

namespace vx {
// g_NetStatus := value unless it is 1 (no activity).
void SetNetStatusUnlessNoActivity(uint32_t value);
}  // namespace vx
