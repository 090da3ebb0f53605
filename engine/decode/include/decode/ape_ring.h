// The protocol element ring: a fixed ring of element slots written by the
// data fetch thread and read by the protocol monitor, and the small
// pre-trigger buffer that keeps the last elements before a trigger while
// triggered recording targets the protocol monitor.
//
// Memory: a slot takes 48 bytes, its 64-bit store serial included. Packet
// data lives in storage owned by the ring, in chunks that are taken as
// packets are stored and given back as the elements holding them are
// overwritten, and by Clear; nothing is allocated per packet.
//
// Threads and reader protocol:
// - One writer, the data fetch thread (Store, StoreProtocolElement, Clear).
// - Readers on any thread. Count, WriteIndex, OldestIndex and Wrapped are
//   atomics; WriteIndex and OldestIndex are always below Capacity.
// - Every slot carries a 64-bit store serial (the running number of the
//   element it holds, 0 = never written). The writer marks a slot busy,
//   replaces the element and its packet data, then publishes the new
//   serial; a reader (ReadSlot) copies the slot and its packet data and
//   keeps the copy only when the serial is the same published value before
//   and after, retrying a copy that raced a store. A reader that keeps a
//   list row {index, number, serial} asks ReadSlotIf(index, serial): the
//   copy is returned only while the slot still holds that element, so a row
//   whose slot was overwritten is never shown with another element's texts.
//   Readers never block the writer and the writer never waits for them;
//   packet memory is freed only while no reader is copying.
// - The pre-trigger buffer is allocated and freed by the protocol monitor
//   window under its own lock, which the writer also takes; without a buffer
//   nothing is kept before a trigger.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "decode/ape_element.h"

namespace vx {

struct DecodeRun;
class ApeSlotStore;

// A reader's copy of one slot: the element (its Data pointer is null) and
// its packet data (min(Length, 508) bytes valid for a PAC).
struct ApeSlotCopy {
  S_APE_ELEMENT element;
  std::array<uint8_t, kPacDataBufferSize> data{};
  uint64_t serial = 0;
};

// A protocol monitor list row.
struct ApeListRow {
  uint32_t index = 0;   // ring slot
  uint64_t number = 0;  // running number of the element
  uint64_t serial = 0;  // store serial of the slot when the row was made
};

// Trigger settings the ring reads at each store (inside the block's section).
struct ApeStoreSettings {
  bool triggerActive = false;
  uint32_t triggerTarget = 0;    // 0 record file, 1 protocol monitor
  bool multiTrigger = false;
  uint16_t postTrigger = 100;    // 0xFFFF: no end
  bool ringMode = true;          // ApeRecordMode not 0
};
ApeStoreSettings ApeStoreSettingsFromParameters();

class ApeRing {
 public:
  using AllocFn = uint8_t* (*)(std::size_t bytes);

  // Capacity 0 (a loaded parameter file) is treated as 1. Throws
  // std::bad_alloc when the slots cannot be had (TryCreateApeRing does not).
  explicit ApeRing(uint32_t capacity);
  ~ApeRing();
  ApeRing(const ApeRing&) = delete;
  ApeRing& operator=(const ApeRing&) = delete;

  uint32_t Capacity() const { return capacity_; }
  uint32_t Count() const { return count_.load(std::memory_order_acquire); }
  uint32_t WriteIndex() const { return writeIndex_.load(std::memory_order_acquire); }
  uint32_t OldestIndex() const { return oldestIndex_.load(std::memory_order_acquire); }
  bool Wrapped() const { return wrapped_.load(std::memory_order_acquire); }
  // Serial of the last stored element (its running number).
  uint64_t LastSerial() const { return lastSerial_.load(std::memory_order_acquire); }

  // Readers: a copy of the slot; false for an index outside the ring or a
  // slot never written. ReadSlotIf also fails when the slot's serial is not
  // the given one.
  bool ReadSlot(uint32_t index, ApeSlotCopy& out) const;
  bool ReadSlotIf(uint32_t index, uint64_t serial, ApeSlotCopy& out) const;
  uint64_t SlotSerial(uint32_t index) const;

  // Writer: indexes, counts and flags cleared (the protocol monitor's Start
  // and Clear buffer commands, with its update thread paused). The packet
  // data storage is given back; the elements stored before read as never
  // written.
  void Clear();

  // Writer: stores one element (a PAC with a copy of min(Length, 508) bytes
  // of data) and advances the index. In stop mode a full ring stores
  // nothing and false is returned. The ring filling in stop mode clears
  // g_bApeRecording.
  bool Store(const S_APE_ELEMENT& e, const uint8_t* data, bool ringMode);

  // Pre-trigger buffer (protocol monitor window). Size 0 is treated as 1.
  void AllocatePreTrigger(uint16_t slots);
  void FreePreTrigger();
  uint16_t PreTriggerSize() const;
  uint16_t PreTriggerIndex() const;

  // StoreProtocolElement's steps for one element; see the .cpp.
  void StoreElement(DecodeRun& run, S_APE_ELEMENT& current, const ApeStoreSettings& s);
  // The same, inline for the decoder's stores (defined in the engine).
  inline void StoreElementInline(DecodeRun& run, S_APE_ELEMENT& current, const ApeStoreSettings& s);
  // The decoder's common store, inline (defined in the engine): an element
  // of a single type other than a PAC straight into the ring, as
  // StoreElement stores it in ring mode while the monitor is not the
  // trigger target. False, nothing done, when a re-arm is asked for or a
  // slower step is needed; StoreElement then takes the element. Leaves the
  // element as it is.
  inline bool TryStorePlain(const S_APE_ELEMENT& e);
  // The same for a PAC with a copy of min(Length, 508) bytes of data (not
  // null); also false when the packet needs a new storage chunk.
  inline bool TryStorePacket(const S_APE_ELEMENT& e, const uint8_t* data);

  // Any thread (the protocol monitor's Start and Clear buffer while its
  // trigger target is the monitor, also during a capture): the trigger is
  // armed again by the writer at its next store: trigger state 0,
  // post-trigger count 0, pre-trigger index 0, pre-trigger wrapped flag
  // cleared. The elements kept before are no longer handed over.
  void RequestTriggerRearm() { rearm_.store(true, std::memory_order_release); }
  bool TriggerRearmPending() const { return rearm_.load(std::memory_order_acquire); }

  // Allocation of the packet data storage's chunks, freed with delete[]
  // (tests make it fail); null, as created: the storage's own memory.
  void SetAllocator(AllocFn fn) { alloc_ = fn; }

  // The most memory one slot takes: its record and a full packet's data
  // (with its share of the storage's bookkeeping).
  static uint64_t SlotBytes();
  // Memory the ring holds now: its slots and the packet data storage (any thread).
  uint64_t StorageBytes() const;

 private:
  void AdvanceIndex(uint32_t index, bool ringMode);
  // Store of an element of a single type.
  bool StoreSingle(const S_APE_ELEMENT& e, const uint8_t* data, bool ringMode);
  // The quick stores' steps around write(slots, index, serial).
  template <class WriteSlot>
  bool TryStoreQuick(WriteSlot write);
  void PreTriggerStore(DecodeRun& run, const S_APE_ELEMENT& e);
  void HandOver(DecodeRun& run, bool ringMode);
  void Rearm(DecodeRun& run);
  // Every step of StoreElement (a re-arm asked for, or the monitor as trigger target).
  [[gnu::noinline]] void StoreElementSteps(DecodeRun& run, S_APE_ELEMENT& current, const ApeStoreSettings& s);

  uint32_t capacity_;
  std::unique_ptr<ApeSlotStore> slots_;
  std::atomic<uint32_t> count_{0};
  std::atomic<uint32_t> writeIndex_{0};
  std::atomic<uint32_t> oldestIndex_{0};
  std::atomic<bool> wrapped_{false};
  std::atomic<uint64_t> lastSerial_{0};
  std::atomic<bool> rearm_{false};
  AllocFn alloc_;

  mutable std::mutex preLock_;
  std::unique_ptr<ApeSlotStore> pre_;
  uint16_t preSize_ = 0;
  uint16_t preIndex_ = 0;
  uint64_t preSerial_ = 0;
};

// The program's ring, allocated at start-up with ApeBufferSize slots (and
// replaced only while no run is active). Null before. CreateApeRing
// replaces it and is false (leaving none) when the ring cannot be had; see
// decode/ape_ring_create.h for the start-up's creation.
ApeRing* TheApeRing();
bool CreateApeRing(uint32_t capacity);
void DestroyApeRing();

// Stores the decoder's current element into the run's ring (the program's
// ring unless the run names another), by the trigger rules. Clears the
// element's Type and wFlags when it was taken.
void StoreProtocolElement(DecodeRun& run, S_APE_ELEMENT& current);

}  // namespace vx
