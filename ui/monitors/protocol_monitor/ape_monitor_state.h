// The protocol monitor's view state, shared by its window, list model and
// update machine. All three live on the GUI thread, so these are plain
// values; the ring itself is read through its atomics and ReadSlotIf.
#pragma once

#include <cstdint>

#include "decode/ape_ring.h"

namespace vx::ui {

struct ApeMonitorState {
  uint32_t firstIndex = 0;     // numbering base: ring index shown as number 0
  uint32_t displayIndex = 0;   // ring index of the next element to consider
  uint32_t viewStart = 0;      // ring index where the next refill starts
  bool refill = false;         // request: restart showing at viewStart
  bool restart = false;        // request: start from the beginning after a ring reset
  bool lastRecording = false;  // recording flag as the update machine last reacted to it
  bool windowLastRecording = true;  // recording flag when a row was last added
  int64_t syncIndex = -1;      // ring index whose row is selected when it is added
};

// Positions count from the oldest element; these map between positions,
// numbers (from the numbering base) and ring indexes.
inline uint32_t RingAdd(uint32_t index, uint64_t n, uint32_t capacity) {
  return static_cast<uint32_t>((static_cast<uint64_t>(index) + n) % capacity);
}
inline uint32_t RingDistance(uint32_t from, uint32_t to, uint32_t capacity) {
  return to >= from ? to - from : capacity - from + to;
}
// Index of the newest element; meaningful only while the ring holds some.
inline uint32_t NewestIndex(const ApeRing& ring) {
  return RingAdd(ring.OldestIndex(), ring.Count() + ring.Capacity() - 1, ring.Capacity());
}

}  // namespace vx::ui
