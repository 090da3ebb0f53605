// Status indicator flags of the status bar (time-outs, RECON, FPGA errors,
// data overflow). The decoder sets them while it runs; the record file's
// statistics derive them when a file is chosen.
// Held here until the decoder's node-state module owns them.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> g_bTimeoutSeen;
extern std::atomic<uint32_t> g_bReconSeen;
extern std::atomic<uint32_t> g_bDataOverflowSeen;
extern std::atomic<uint32_t> g_bFpgaErrorSeen;
