// Where the emulated adapter's element words come from: the simulated
// network or a record file's body. Which thread: one at a time (the adapter
// serialises calls under its lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "emulator/element_words.h"
#include "emulator/scenario.h"

namespace vx::emu {

// What the host asked the adapter to report (speed word and event mask).
struct CaptureSettings {
  bool itt = false;          // event mask bit 0: every token pass
  bool firstNode = false;    // bit 1: first node of each rotation
  bool pacData = true;       // bit 2: packet data
  bool extenderBox = false;  // bit 5: extender box present, report its inputs
  int bitRateIndex = 2;      // speed word bits 0-3
  int timeoutIndex = 0;      // speed word bits 4-7
};

class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // Delivers, in stream order, up to out.size() words that lie before
  // untilTick (ticks since the start of the run), time-wrap words included.
  // Returns the number of words written.
  virtual std::size_t Take(uint64_t untilTick, std::span<Word> out) = 0;
  // Stream time delivered completely: every word before it has been taken.
  virtual uint64_t Covered() const = 0;
  virtual void SetCapture(const CaptureSettings& c) = 0;
  // The adapter stops (true) or resumes reporting a code (0x02, 0x2A, 0x52).
  virtual void SetAutoDisabled(uint8_t code, bool disabled) = 0;
  // The bit-rate code the adapter detects now.
  virtual uint16_t DetectedBitRate() const = 0;
  virtual bool ExtenderBoxPresent() const = 0;
  // Adapter-level timeline events (faults, bad blocks, busy) that fell due.
  virtual std::vector<TimelineEvent> TakeAdapterEvents() { return {}; }
};

}  // namespace vx::emu
