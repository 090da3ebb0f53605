// Engine-private: not on the include path of the windows.
// The ring's store path, inline for the decoder, which stores every element
// it keeps through it.
#pragma once

#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "decode/ape_ring_slots.h"

namespace vx {

// The writer's own indexes and counts are read with relaxed loads (only it
// writes them) and published with release stores; the count only while the
// ring has not wrapped.
[[gnu::always_inline]] inline void ApeRing::AdvanceIndex(uint32_t index, bool ringMode) {
  const uint32_t capacity = capacity_;
  uint32_t next = index + 1;
  if (next >= capacity) next = 0;
  writeIndex_.store(next, std::memory_order_release);
  if (wrapped_.load(std::memory_order_relaxed)) [[likely]] {
    // Wrapped: the ring is full and stays so (a store in stop mode never
    // gets here then); only the oldest element moves.
    oldestIndex_.store(next, std::memory_order_release);
    return;
  }
  uint32_t count = count_.load(std::memory_order_relaxed);
  if (count < capacity) ++count;
  count_.store(count, std::memory_order_release);
  if (count >= capacity) {
    if (ringMode) {
      // From now on the oldest element follows the write index. A ring that
      // filled from a cleared one is at slot 0 already; one left full by
      // stores in stop mode has just lost its oldest element to this one.
      oldestIndex_.store(next, std::memory_order_release);
      wrapped_.store(true, std::memory_order_release);
    } else {
      g_bApeRecording.store(0);
    }
  }
}

[[gnu::always_inline]] inline bool ApeRing::StoreSingle(const S_APE_ELEMENT& e, const uint8_t* data, bool ringMode) {
  // Stop when full: the oldest element is never overwritten, and a ring
  // found full (it filled in ring mode before the mode changed) ends the
  // recording as one that fills now.
  if (!ringMode && count_.load(std::memory_order_relaxed) >= capacity_) [[unlikely]] {
    g_bApeRecording.store(0);
    return false;
  }
  const uint32_t index = writeIndex_.load(std::memory_order_relaxed);
  const uint64_t serial = lastSerial_.load(std::memory_order_relaxed) + 1;
  slots_->Write(index, e, data, serial, alloc_);
  lastSerial_.store(serial, std::memory_order_release);
  AdvanceIndex(index, ringMode);
  return true;
}

// StoreProtocolElement, in order: a requested re-arm, pre-trigger store
// (monitor target, armed), hand-over at the trigger, post-trigger count,
// ring store. Without a re-arm request or the monitor as trigger target
// only the last step acts: it is taken here, the others are
// StoreElementSteps.
[[gnu::always_inline]] inline void ApeRing::StoreElementInline(DecodeRun& run, S_APE_ELEMENT& current, const ApeStoreSettings& s) {
  if (rearm_.load(std::memory_order_relaxed) || (s.triggerActive && s.triggerTarget == 1)) {
    StoreElementSteps(run, current, s);
    return;
  }
  // The common case: straight into the ring.
  if (IsSingleApeType(current.Type)) StoreSingle(current, current.Data, s.ringMode);
  current.Type = 0;
  current.wFlags = 0;
}

template <class WriteSlot>
[[gnu::always_inline]] inline bool ApeRing::TryStoreQuick(WriteSlot write) {
  if (rearm_.load(std::memory_order_relaxed)) return false;
  const uint32_t index = writeIndex_.load(std::memory_order_relaxed);
  const uint64_t serial = lastSerial_.load(std::memory_order_relaxed) + 1;
  if (!write(*slots_, index, serial)) return false;
  lastSerial_.store(serial, std::memory_order_release);
  AdvanceIndex(index, true);
  return true;
}

[[gnu::always_inline]] inline bool ApeRing::TryStorePlain(const S_APE_ELEMENT& e) {
  return TryStoreQuick([&e](ApeSlotStore& slots, uint32_t index, uint64_t serial) {
    return slots.TryWritePlain(index, e, serial);
  });
}

[[gnu::always_inline]] inline bool ApeRing::TryStorePacket(const S_APE_ELEMENT& e, const uint8_t* data) {
  return TryStoreQuick([&e, data](ApeSlotStore& slots, uint32_t index, uint64_t serial) {
    return slots.TryWritePacket(index, e, data, serial);
  });
}

}  // namespace vx
