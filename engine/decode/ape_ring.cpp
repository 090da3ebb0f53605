// The protocol element ring and the pre-trigger buffer.
#include "decode/ape_ring.h"
#include "decode/ape_ring_create.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "acquisition/fetch_run.h"
#include "core/parameters.h"
#include "acquisition/run_state.h"

namespace vx {

namespace {

uint8_t* DefaultAlloc(std::size_t bytes) { return new (std::nothrow) uint8_t[bytes]; }

std::unique_ptr<ApeRing> g_ring;

}  // namespace

ApeStoreSettings ApeStoreSettingsFromParameters() {
  const S_TRIGGER_SETTINGS& t = g_Parameters.TriggerSettings;
  ApeStoreSettings s;
  s.triggerActive = t.TriggerActive != 0;
  s.triggerTarget = t.TriggerTarget;
  s.multiTrigger = t.MultiTrigger != 0;
  s.postTrigger = t.PostTrigger;
  s.ringMode = g_Parameters.ApeRecordMode != 0;
  return s;
}

ApeRing::ApeRing(uint32_t capacity)
    : capacity_(std::max<uint32_t>(capacity, 1)), slots_(new Slot[capacity_]), alloc_(DefaultAlloc) {}

uint64_t ApeRing::SlotBytes() { return sizeof(Slot) + kPacDataBufferSize; }

bool ApeRing::ReadSlot(uint32_t index, ApeSlotCopy& out) const {
  if (index >= capacity_) return false;
  const Slot& slot = slots_[index];
  std::lock_guard lock(slot.lock);
  const uint64_t serial = slot.serial.load(std::memory_order_relaxed);
  if (serial == 0) return false;
  out.element = slot.element;
  out.element.Data = nullptr;
  out.serial = serial;
  if (slot.element.Type == APE_TYPE_PAC && slot.data) {
    const std::size_t n = std::min<std::size_t>(slot.element.Length, kPacDataBufferSize);
    std::memcpy(out.data.data(), slot.data.get(), n);
  }
  return true;
}

bool ApeRing::ReadSlotIf(uint32_t index, uint64_t serial, ApeSlotCopy& out) const {
  if (index >= capacity_ || serial == 0) return false;
  // Cheap test first; the copy is then taken under the slot's lock and checked again.
  if (slots_[index].serial.load(std::memory_order_acquire) != serial) return false;
  return ReadSlot(index, out) && out.serial == serial;
}

uint64_t ApeRing::SlotSerial(uint32_t index) const {
  return index < capacity_ ? slots_[index].serial.load(std::memory_order_acquire) : 0;
}

void ApeRing::Clear() {
  count_.store(0, std::memory_order_release);
  writeIndex_.store(0, std::memory_order_release);
  oldestIndex_.store(0, std::memory_order_release);
  wrapped_.store(false, std::memory_order_release);
}

void ApeRing::WriteSlot(Slot& slot, const S_APE_ELEMENT& e, const uint8_t* data, uint64_t serial) {
  std::unique_ptr<uint8_t[]> fresh;
  S_APE_ELEMENT copy = e;
  if (e.Type == APE_TYPE_PAC) {
    // A PAC gets its own copy; the slot's previous block goes.
    const std::size_t n = std::min<std::size_t>(e.Length, kPacDataBufferSize);
    if (n > 0) {
      fresh.reset(alloc_(n));
      if (fresh && data) {
        std::memcpy(fresh.get(), data, n);
      } else if (fresh) {
        std::memset(fresh.get(), 0, n);  // no bytes to copy (a pre-trigger copy whose block failed)
      } else {
        copy.wFlags |= APE_FLAG_NO_DATA;
      }
    }
  }
  std::lock_guard lock(slot.lock);
  if (e.Type == APE_TYPE_PAC) slot.data = std::move(fresh);  // the old block is freed here
  copy.Data = slot.data.get();
  slot.element = copy;
  slot.serial.store(serial, std::memory_order_release);
}

void ApeRing::AdvanceIndex(bool ringMode) {
  uint32_t count = count_.load(std::memory_order_relaxed);
  if (count < capacity_) ++count;
  const uint32_t next = (writeIndex_.load(std::memory_order_relaxed) + 1) % capacity_;
  writeIndex_.store(next, std::memory_order_release);
  count_.store(count, std::memory_order_release);
  if (wrapped_.load(std::memory_order_relaxed)) oldestIndex_.store(next, std::memory_order_release);
  if (count >= capacity_) {
    if (ringMode) {
      wrapped_.store(true, std::memory_order_release);
    } else {
      g_bApeRecording.store(0);
    }
  }
}

bool ApeRing::Store(const S_APE_ELEMENT& e, const uint8_t* data, bool ringMode) {
  if (!IsSingleApeType(e.Type)) return false;
  // Stop when full: the oldest element is never overwritten.
  if (!ringMode && count_.load(std::memory_order_relaxed) >= capacity_) return false;
  const uint64_t serial = lastSerial_.load(std::memory_order_relaxed) + 1;
  WriteSlot(slots_[writeIndex_.load(std::memory_order_relaxed)], e, data, serial);
  lastSerial_.store(serial, std::memory_order_release);
  AdvanceIndex(ringMode);
  return true;
}

void ApeRing::AllocatePreTrigger(uint16_t slots) {
  std::lock_guard lock(preLock_);
  preSize_ = std::max<uint16_t>(slots, 1);
  pre_.reset(new Slot[preSize_]);
  preIndex_ = 0;
}

void ApeRing::FreePreTrigger() {
  std::lock_guard lock(preLock_);
  pre_.reset();
  preSize_ = 0;
  preIndex_ = 0;
}

uint16_t ApeRing::PreTriggerSize() const {
  std::lock_guard lock(preLock_);
  return preSize_;
}

uint16_t ApeRing::PreTriggerIndex() const {
  std::lock_guard lock(preLock_);
  return preIndex_;
}

void ApeRing::PreTriggerStore(FetchRun& run, const S_APE_ELEMENT& e) {
  std::lock_guard lock(preLock_);
  if (!pre_ || preSize_ == 0) return;  // no buffer: nothing is kept before the trigger
  WriteSlot(pre_[preIndex_], e, e.Data, 1);
  preIndex_ = static_cast<uint16_t>((preIndex_ + 1) % preSize_);
  if (preIndex_ == 0) run.preTriggerWrapped = true;
}

void ApeRing::HandOver(FetchRun& run, bool ringMode) {
  std::lock_guard lock(preLock_);
  if (pre_ && preSize_ > 0) {
    const uint32_t n = run.preTriggerWrapped ? preSize_ : preIndex_;
    const uint32_t first = run.preTriggerWrapped ? preIndex_ : 0;
    for (uint32_t i = 0; i < n; ++i) {
      Slot& slot = pre_[(first + i) % preSize_];
      if (!IsSingleApeType(slot.element.Type)) continue;
      Store(slot.element, slot.data.get(), ringMode);
    }
  }
  preIndex_ = 0;
  run.preTriggerWrapped = false;
  run.triggerState = 2;
}

void ApeRing::Rearm(FetchRun& run) {
  run.triggerState = 0;
  run.postTriggerCount = 0;
  run.preTriggerWrapped = false;
  std::lock_guard lock(preLock_);
  preIndex_ = 0;
}

// StoreProtocolElement, in order: a requested re-arm, pre-trigger store
// (monitor target, armed), hand-over at the trigger, post-trigger count,
// ring store.
void ApeRing::StoreElement(FetchRun& run, S_APE_ELEMENT& current, const ApeStoreSettings& s) {
  if (rearm_.load(std::memory_order_relaxed) && rearm_.exchange(false, std::memory_order_acq_rel)) Rearm(run);
  const bool monitorTarget = s.triggerActive && s.triggerTarget == 1;
  const bool single = IsSingleApeType(current.Type);
  if (monitorTarget && run.triggerState == 0) {
    if (single) {
      PreTriggerStore(run, current);
      current.Type = 0;
      current.wFlags = 0;
    }
    return;
  }
  if (monitorTarget && run.triggerState == 1) HandOver(run, s.ringMode);
  if (monitorTarget && run.triggerState != 2) return;

  if (monitorTarget && run.triggerState == 2) {
    ++run.postTriggerCount;
    if (s.postTrigger != kPostTriggerInfinite && run.postTriggerCount > s.postTrigger) {
      run.postTriggerCount = 0;
      current.wFlags |= APE_FLAG_POST_TRIGGER_END;
      run.triggerState = 0;
      if (!s.multiTrigger) g_bApeRecording.store(0);
    }
  }
  if (single) Store(current, current.Data, s.ringMode);
  current.Type = 0;
  current.wFlags = 0;
}

ApeRing* TheApeRing() { return g_ring.get(); }
bool CreateApeRing(uint32_t capacity) {
  g_ring.reset();  // the old ring's memory goes first
  g_ring = TryCreateApeRing(capacity);
  return g_ring != nullptr;
}
void DestroyApeRing() { g_ring.reset(); }

void StoreProtocolElement(FetchRun& run, S_APE_ELEMENT& current) {
  ApeRing* ring = run.apeRing ? run.apeRing : TheApeRing();
  if (!ring) {
    current.Type = 0;
    current.wFlags = 0;
    return;
  }
  ring->StoreElement(run, current, ApeStoreSettingsFromParameters());
}

}  // namespace vx
