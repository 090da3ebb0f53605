// Temporary home of the status indicator flags (see status_indicators_pending.h).
#include "status_indicators_pending.h"

std::atomic<uint32_t> g_bTimeoutSeen{0};
std::atomic<uint32_t> g_bReconSeen{0};
std::atomic<uint32_t> g_bDataOverflowSeen{0};
std::atomic<uint32_t> g_bFpgaErrorSeen{0};
