// The protocol element ring and the pre-trigger buffer.
#include "decode/ape_ring.h"
#include "decode/ape_ring_create.h"
#include "decode/ape_ring_slots.h"
#include "decode/ape_ring_store.h"

#include <algorithm>
#include <new>

#include "decode/decode_run.h"
#include "core/parameters.h"
#include "core/run_state.h"

namespace vx {

namespace {

// Owns the process-wide ring; pointers from TheApeRing() end with the next CreateApeRing() or
// DestroyApeRing().
std::unique_ptr<ApeRing> g_ring;

}  // namespace

ApeStoreSettings ApeStoreSettingsFromParameters() {
  const S_TRIGGER_SETTINGS& t = g_Parameters.TriggerSettings;
  ApeStoreSettings s;
  s.triggerActive = t.TriggerActive != 0;
  s.triggerTarget = t.TriggerTarget;
  s.multiTrigger = t.MultiTrigger != 0;
  s.postTrigger = t.PostTrigger;
  s.ringMode = ApeRecordsInRing(g_Parameters.ApeRecordMode);
  return s;
}

ApeRing::ApeRing(uint32_t capacity)
    : capacity_(std::max<uint32_t>(capacity, 1)),
      slots_(std::make_unique<ApeSlotStore>(capacity_)),
      alloc_(nullptr) {}

ApeRing::~ApeRing() = default;

uint64_t ApeRing::SlotBytes() { return ApeSlotStore::SlotBytes(); }

uint64_t ApeRing::StorageBytes() const { return slots_->HeldBytes(); }

bool ApeRing::ReadSlot(uint32_t index, ApeSlotCopy& out) const { return slots_->Read(index, 0, out); }

bool ApeRing::ReadSlotIf(uint32_t index, uint64_t serial, ApeSlotCopy& out) const {
  // Serial 0 is what ReadSlot() passes to read without naming a serial, so it is refused here
  // instead of matching whatever the slot holds.
  return serial != 0 && slots_->Read(index, serial, out);
}

uint64_t ApeRing::SlotSerial(uint32_t index) const { return slots_->Serial(index); }

void ApeRing::Clear() {
  count_.store(0, std::memory_order_release);
  writeIndex_.store(0, std::memory_order_release);
  oldestIndex_.store(0, std::memory_order_release);
  wrapped_.store(false, std::memory_order_release);
  // lastSerial_ itself is not reset, so clearing the ring does not start the serials over.
  slots_->Clear(lastSerial_.load(std::memory_order_relaxed));
}

bool ApeRing::Store(const S_APE_ELEMENT& e, const uint8_t* data, bool ringMode) {
  return IsSingleApeType(e.Type) && StoreSingle(e, data, ringMode);
}

void ApeRing::AllocatePreTrigger(uint16_t slots) {
  std::lock_guard lock(preLock_);
  // At least one slot, which also keeps the modulo in PreTriggerStore() from dividing by zero.
  preSize_ = std::max<uint16_t>(slots, 1);
  pre_ = std::make_unique<ApeSlotStore>(preSize_);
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

void ApeRing::PreTriggerStore(DecodeRun& run, const S_APE_ELEMENT& e) {
  std::lock_guard lock(preLock_);
  if (!pre_ || preSize_ == 0) return;  // no buffer: nothing is kept before the trigger
  pre_->Write(preIndex_, e, e.Data, ++preSerial_, alloc_);
  preIndex_ = static_cast<uint16_t>((preIndex_ + 1) % preSize_);
  // Back at slot 0 means every slot has been written once; from now on preIndex_ points at the
  // oldest element.
  if (preIndex_ == 0) run.trigger.MarkPreTriggerWrapped();
}

// Moves the kept elements into the ring, oldest first. With 4 slots and 6 stored elements,
// preIndex_ is 2 and the buffer has wrapped, so slots 2, 3, 0, 1 are read, giving elements 3 to 6.
// After only 3 elements it has not wrapped, and slots 0 to 2 are read.
void ApeRing::HandOver(DecodeRun& run, bool ringMode) {
  std::lock_guard lock(preLock_);
  if (pre_ && preSize_ > 0) {
    const uint32_t n = run.trigger.PreTriggerWrapped() ? preSize_ : preIndex_;
    const uint32_t first = run.trigger.PreTriggerWrapped() ? preIndex_ : 0;
    ApeSlotCopy slot;
    for (uint32_t i = 0; i < n; ++i) {
      if (!pre_->Read((first + i) % preSize_, 0, slot) || !IsSingleApeType(slot.element.Type)) continue;
      // A PAC whose data could not be kept goes on without data, its flag set.
      const bool hasData = (slot.element.wFlags & APE_FLAG_NO_DATA) == 0;
      Store(slot.element, hasData ? slot.data.data() : nullptr, ringMode);
    }
    pre_->Clear(preSerial_);  // what was kept is never handed over again
  }
  preIndex_ = 0;
  run.trigger.BeginPostTrigger();
}

void ApeRing::Rearm(DecodeRun& run) {
  run.trigger.Rearm();
  std::lock_guard lock(preLock_);
  preIndex_ = 0;
  if (pre_) pre_->Clear(preSerial_);
}

void ApeRing::StoreElement(DecodeRun& run, S_APE_ELEMENT& current, const ApeStoreSettings& s) {
  StoreElementInline(run, current, s);
}

void ApeRing::StoreElementSteps(DecodeRun& run, S_APE_ELEMENT& current, const ApeStoreSettings& s) {
  // The plain load spares an atomic exchange for each element; the exchange then takes a pending
  // request exactly once. It runs first, so this element already meets the rearmed trigger.
  if (rearm_.load(std::memory_order_relaxed) && rearm_.exchange(false, std::memory_order_acq_rel)) Rearm(run);
  const bool monitorTarget = s.triggerActive && s.triggerTarget == 1;
  const bool single = IsSingleApeType(current.Type);
  if (monitorTarget) {
    // While armed, single elements go to the pre-trigger buffer instead of the ring. Other
    // elements return with Type and wFlags untouched.
    if (run.trigger.State() == TriggerRun::kArmed) {
      if (single) {
        PreTriggerStore(run, current);
        current.Type = 0;
        current.wFlags = 0;
      }
      return;
    }
    // The older elements must enter the ring before the current one to keep the time order. The
    // state is read again below because HandOver() calls BeginPostTrigger().
    if (run.trigger.State() == TriggerRun::kOccurred) HandOver(run, s.ringMode);
    if (run.trigger.State() != TriggerRun::kPostTrigger) return;

    const uint16_t count = run.trigger.CountPostTriggerElement();
    // With PostTrigger at 100, the element that brings the count to 101 gets the end flag and, if
    // single, is still stored below as the last one.
    if (s.postTrigger != kPostTriggerInfinite && count > s.postTrigger) {
      current.wFlags |= APE_FLAG_POST_TRIGGER_END;
      run.trigger.EndPostTrigger();
      // Without multi-trigger, one trigger ends the recording as a whole.
      if (!s.multiTrigger) g_bApeRecording.store(0);
    }
  }
  if (single) StoreSingle(current, current.Data, s.ringMode);
  // Type 0 marks the element as taken, so the caller can go on to build the next one in the same
  // place.
  current.Type = 0;
  current.wFlags = 0;
}

ApeRing* TheApeRing() { return g_ring.get(); }
bool CreateApeRing(uint32_t capacity) {
  // Old and new ring are thus never held at the same time; the price is that a failed creation
  // leaves no ring at all.
  g_ring.reset();  // the old ring's memory goes first
  g_ring = TryCreateApeRing(capacity);
  return g_ring != nullptr;
}
void DestroyApeRing() { g_ring.reset(); }

void StoreProtocolElement(DecodeRun& run, S_APE_ELEMENT& current) {
  // A ring set in the run goes before the process-wide one.
  ApeRing* ring = run.apeRing ? run.apeRing : TheApeRing();
  if (!ring) {
    // Without a ring the element is dropped, but emptied just as if it had been stored.
    current.Type = 0;
    current.wFlags = 0;
    return;
  }
  // The settings are taken from g_Parameters anew for each element, so a change takes effect with
  // the next one.
  ring->StoreElement(run, current, ApeStoreSettingsFromParameters());
}

}  // namespace vx
