// Creating the protocol element ring without throwing, and sizing it by the
// memory there is. The start-up (the windows' and the headless program's)
// clamps ApeBufferSize with ApeCapacityForMemory and creates the program's
// ring with CreateProgramApeRing; a reduced ring is reported with
// ApeRingReducedText.
//
// Threads: the thread that starts the program, while no run is active.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "decode/ape_ring.h"

namespace vx {

// The most memory a ring of the given slots takes: 48 bytes a slot for its
// record and, once the ring is full of the longest packets, their data in
// the ring's packet storage (512 bytes a slot and a little bookkeeping).
// Without packet data a ring of 10,000,000 slots takes 480 MB.
uint64_t ApeRingBytes(uint32_t slots);

// The largest slot count up to wanted (at least 1) whose ring takes at most
// budgetBytes.
uint32_t ApeCapacityForMemory(uint32_t wanted, uint64_t budgetBytes);

// A ring of the given capacity, or nothing when its memory cannot be had.
std::unique_ptr<ApeRing> TryCreateApeRing(uint32_t capacity);

// Test seam: from now on a ring that would take more than bytes
// (ApeRingBytes) cannot be created. UINT64_MAX (the default) lifts the limit.
void SetApeRingByteLimitForTesting(uint64_t bytes);

struct ApeRingCreation {
  bool created = false;   // the program's ring exists
  uint32_t capacity = 0;  // its capacity
  bool reduced = false;   // smaller than wanted (the start-up warns)
};
// Creates the program's ring for wanted slots (ApeBufferSize, 0 taken as 1):
// clamped so that it takes at most half the available memory (when that is
// known), then halved after every failed creation down to one slot.
ApeRingCreation CreateProgramApeRing(uint32_t wanted, std::optional<uint64_t> availableBytes);

// The start-up's warning for a reduced ring: "Not enough memory",
// "Protocoltrace possibly restricted" and "Max. %lu elements recordable",
// one per line.
std::string ApeRingReducedText(uint32_t capacity);

// What a run needs beside the ring's slots and packet storage: the stacks
// of its threads (the data fetch thread, the replay's reader, the ring's two
// page committers, the record file's syncs, the bit-rate check, the plug-in
// connection server and the three of a served plug-in) and its buffers (the
// replay's read-ahead, a plug-in's queue, the log's hold, the ring's own
// bookkeeping).
inline constexpr uint64_t kRunThreads = 10;
inline constexpr uint64_t kRunBufferBytes = uint64_t{16} << 20;
uint64_t RunReserveBytes();

// The memory the program's ring may be sized by (CreateProgramApeRing takes
// half of it): the ring gets half of availableBytes, or less so that
// reserveBytes are left beside it. Nothing known stays nothing known.
std::optional<uint64_t> ApeRingAvailableBytes(std::optional<uint64_t> availableBytes, uint64_t reserveBytes);
// The same for the memory available now and a run's reserve, with room for
// the stacks of extraThreads more (a front end's own).
std::optional<uint64_t> ApeRingAvailableBytes(uint32_t extraThreads = 0);

// The start-up's ring, the same for every front end: ApeBufferSize slots of
// the settings, sized by the memory available now less a run's reserve
// (CreateProgramApeRing with ApeRingAvailableBytes).
ApeRingCreation CreateStartupApeRing(uint32_t extraThreads = 0);

// What the start-up tells the user about its ring: ApeRingReducedText for a
// reduced ring, "Not enough memory" and "Protocoltrace possibly restricted"
// when none could be had, else nothing (empty).
std::string ApeRingCreationWarning(const ApeRingCreation& creation);

}  // namespace vx
