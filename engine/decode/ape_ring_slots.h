// Engine-private: not on the include path of the windows.
// The compact slots of an element ring: 48 bytes a slot (the 64-bit store
// serial and the element's fields, its packet data referenced in the
// ring's packet arena).
//
// Threads: one writer (Write, Clear) and any number of readers (Read,
// Serial). A slot is a seqlock on its serial: the writer marks the slot
// busy, writes the fields and packet words, then publishes the new serial;
// a reader copies the fields and words and keeps the copy only when the
// serial before and after is the same published value. Every shared word
// is accessed atomically; readers never block the writer, and the writer
// never waits for them.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <memory>

#include "decode/ape_ring.h"
#include "decode/ape_ring_arena.h"
#include "decode/ape_ring_pages.h"

namespace vx {

class ApeSlotStore {
 public:
  using AllocFn = ApePacketArena::AllocFn;

  // Throws std::bad_alloc when the slots cannot be had. The slot array is
  // only reserved here: its pages are taken from the system as slots are
  // first written, and given back by Clear.
  explicit ApeSlotStore(uint32_t slots);
  ApeSlotStore(const ApeSlotStore&) = delete;
  ApeSlotStore& operator=(const ApeSlotStore&) = delete;

  uint32_t Size() const { return size_; }

  // Writer: e into slot index under serial (above every serial used
  // before). A PAC keeps min(Length, 508) bytes of data in the arena; when
  // they cannot be had the stored copy gets the no-data flag. Without data
  // (null) its bytes read as zeros. The slot's previous packet is released.
  void Write(uint32_t index, const S_APE_ELEMENT& e, const uint8_t* data, uint64_t serial, AllocFn alloc);
  // Writer: Write of an element other than a PAC when it takes no slow
  // step; false, nothing done, when the slot's previous packet is the last
  // one in its chunk.
  bool TryWritePlain(uint32_t index, const S_APE_ELEMENT& e, uint64_t serial);
  // Writer: Write of a PAC with its data (not null) when it takes no slow
  // step; false, nothing done, when the packet needs a new chunk or the
  // slot's previous packet is the last one in its chunk.
  bool TryWritePacket(uint32_t index, const S_APE_ELEMENT& e, const uint8_t* data, uint64_t serial);
  // Writer: every packet released and its memory freed; the elements up to
  // lastSerial read as never written. The pages of the slots written so far
  // go back to the system.
  void Clear(uint64_t lastSerial);

  // Readers: a whole copy of the slot; false for an index outside, a slot
  // never written (or cleared), a serial other than wanted (0: any), or a
  // slot that kept changing while it was read.
  bool Read(uint32_t index, uint64_t wanted, ApeSlotCopy& out) const;
  uint64_t Serial(uint32_t index) const;

  // Memory held now: the slot array's pages written so far and the packet
  // chunks.
  uint64_t HeldBytes() const;
  // The most memory a slot takes (its record, a full packet and its share
  // of the arena's table), and the fixed part.
  static uint64_t SlotBytes();
  static uint64_t FixedBytes();

 private:
  struct Slot {
    uint64_t serial;  // 0 never written; kBusy set while being written
    uint64_t time;
    uint64_t head;    // Type, wFlags, Sid, Did, Length
    uint64_t counts;  // Stored, Crc, Tries, Reserved1
    uint64_t chunk;   // Reserved2, arena chunk + 1 (0: no packet data)
    uint64_t word;    // arena word offset (kept only with a chunk)
  };
  static_assert(sizeof(Slot) == 48);

  // The slot array: an anonymous mapping, reserved at creation and never
  // written before a slot is. Its pages are taken from the system a little
  // ahead of the slots being written (PageCommitter), large pages where the
  // system offers them.
  struct SlotMapping {
    static constexpr std::size_t kLargePage = std::size_t{2} << 20;
    Slot* slots = nullptr;
    std::size_t bytes = 0;
    std::unique_ptr<PageCommitter> committer;
    explicit SlotMapping(uint32_t count);
    ~SlotMapping();
    SlotMapping(const SlotMapping&) = delete;
    SlotMapping& operator=(const SlotMapping&) = delete;
    // Gives back the pages of the first `count` slots: they read as zeros.
    void Discard(uint32_t count);
  };
  // Writer, before a slot is written: slots from `touched_` on have never
  // been written since creation or the last Clear.
  void Touch(uint32_t index) {
    if (index >= touched_.load(std::memory_order_relaxed)) {
      mapping_.committer->Want((std::size_t{index} + 1) * sizeof(Slot));
      touched_.store(index + 1, std::memory_order_release);
    }
  }
  // Writer, before the slot is marked busy: the slot still holds a packet of
  // its own (one Clear has not given back already; never written: serial 0).
  // A slot never written is not looked at.
  bool HoldsPacket(uint32_t index, const Slot& s) const;
  // Writer: the element's fields, the no-data flag (in the head word) and
  // the chunk word into a slot marked busy.
  static void PutFields(Slot& s, const S_APE_ELEMENT& e, uint64_t noData, uint64_t chunk);
  SlotMapping mapping_;
  Slot* slots_;
  uint32_t size_;
  ApePacketArena arena_;
  std::atomic<uint64_t> clearedUpTo_{0};
  // Readers skip slots from here on without looking at their pages.
  std::atomic<uint32_t> touched_{0};
};

namespace slot_words {

// The slot's words as the element's fields lie in memory (little-endian).
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(S_APE_ELEMENT, TimeLow) == 0 && offsetof(S_APE_ELEMENT, TimeHigh) == 4);
static_assert(offsetof(S_APE_ELEMENT, Type) == 8 && offsetof(S_APE_ELEMENT, wFlags) == 10 &&
              offsetof(S_APE_ELEMENT, Sid) == 12 && offsetof(S_APE_ELEMENT, Did) == 13 &&
              offsetof(S_APE_ELEMENT, Length) == 14);
static_assert(offsetof(S_APE_ELEMENT, Stored) == 16 && offsetof(S_APE_ELEMENT, Crc) == 18 &&
              offsetof(S_APE_ELEMENT, Tries) == 20 && offsetof(S_APE_ELEMENT, Reserved1) == 22);

inline constexpr uint64_t kBusy = uint64_t{1} << 63;

// Every shared word is stored with release (a plain move on x86).
inline void Put(uint64_t& w, uint64_t v) { std::atomic_ref<uint64_t>(w).store(v, std::memory_order_release); }

// The chunk word holds the arena chunk plus one: no chunk is 0 there, and
// an element without packet data stores its Reserved2 alone.
inline uint64_t ChunkWord(uint32_t reserved2, uint32_t chunk) {
  return uint64_t{reserved2} | uint64_t{static_cast<uint32_t>(chunk + 1)} << 32;
}
inline bool HasChunk(uint64_t chunkWord) { return (chunkWord >> 32) != 0; }
inline ApePacketArena::Ref RefOf(uint64_t chunkWord, uint64_t word) {
  return {static_cast<uint32_t>(chunkWord >> 32) - 1, static_cast<uint32_t>(word)};  // none: kNoChunk
}

}  // namespace slot_words

[[gnu::always_inline]] inline bool ApeSlotStore::HoldsPacket(uint32_t index, const Slot& s) const {
  // Only this thread writes the slots: its own words are read plainly.
  return index < touched_.load(std::memory_order_relaxed) && slot_words::HasChunk(s.chunk) &&
         s.serial > clearedUpTo_.load(std::memory_order_relaxed);
}

[[gnu::always_inline]] inline void ApeSlotStore::PutFields(Slot& s, const S_APE_ELEMENT& e, uint64_t noData, uint64_t chunk) {
  using slot_words::Put;
  // The element's time, head and count fields lie in memory as the slot's
  // words hold them: each is one 8-byte copy.
  uint64_t time, head, counts;
  std::memcpy(&time, &e.TimeLow, sizeof time);
  std::memcpy(&head, &e.Type, sizeof head);
  std::memcpy(&counts, &e.Stored, sizeof counts);
  Put(s.time, time);
  Put(s.head, head | noData);
  Put(s.counts, counts);
  Put(s.chunk, chunk);
}

// Inline: the ring's store path takes it once per element.
[[gnu::always_inline]] inline void ApeSlotStore::Write(uint32_t index, const S_APE_ELEMENT& e, const uint8_t* data, uint64_t serial,
                                                   AllocFn alloc) {
  using slot_words::kBusy;
  using slot_words::Put;
  Slot& s = slots_[index];
  // Slots are written in order: the line a few slots on is asked for now
  // (a prefetch never faults, past the array's end included).
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(&s) + 8 * sizeof(Slot)), 1);
  const bool holdsPacket = HoldsPacket(index, s);
  const uint64_t oldChunk = holdsPacket ? s.chunk : 0;
  Touch(index);
  Put(s.serial, serial | kBusy);
  // The previous element's packet.
  if (holdsPacket) arena_.Release(slot_words::RefOf(oldChunk, s.word));

  uint64_t chunk = e.Reserved2;  // no packet data
  uint64_t noData = 0;
  if (e.Type == APE_TYPE_PAC && data) {
    const std::size_t n = std::min<std::size_t>(e.Length, kPacDataBufferSize);
    if (n > 0) {
      const ApePacketArena::Reserved r = arena_.Reserve(n, alloc);
      if (r.words) {
        chunk = slot_words::ChunkWord(e.Reserved2, r.ref.chunk);
        Put(s.word, r.ref.word);  // read only with a chunk
        ApePacketArena::Write(r.words, {data, n});
      } else {
        noData = uint64_t{APE_FLAG_NO_DATA} << 16;  // in wFlags
      }
    }
  }
  PutFields(s, e, noData, chunk);
  Put(s.serial, serial);
}

[[gnu::always_inline]] inline bool ApeSlotStore::TryWritePlain(uint32_t index, const S_APE_ELEMENT& e, uint64_t serial) {
  using slot_words::kBusy;
  using slot_words::Put;
  Slot& s = slots_[index];
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(&s) + 8 * sizeof(Slot)), 1);
  // The previous packet's chunk only counts one packet less (readers never
  // look at the count; its memory stays).
  if (HoldsPacket(index, s) && !arena_.TryReleaseQuick(slot_words::RefOf(s.chunk, s.word))) return false;
  Touch(index);
  Put(s.serial, serial | kBusy);
  PutFields(s, e, 0, e.Reserved2);  // no packet data
  Put(s.serial, serial);
  return true;
}

[[gnu::always_inline]] inline bool ApeSlotStore::TryWritePacket(uint32_t index, const S_APE_ELEMENT& e, const uint8_t* data,
                                                               uint64_t serial) {
  using slot_words::kBusy;
  using slot_words::Put;
  Slot& s = slots_[index];
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(&s) + 8 * sizeof(Slot)), 1);
  const std::size_t n = std::min<std::size_t>(e.Length, kPacDataBufferSize);
  if (n == 0 || !arena_.HasRoomFor(n)) return false;
  if (HoldsPacket(index, s) && !arena_.TryReleaseQuick(slot_words::RefOf(s.chunk, s.word))) return false;
  Touch(index);
  Put(s.serial, serial | kBusy);
  const ApePacketArena::Reserved r = arena_.ReserveInRoom(n);
  Put(s.word, r.ref.word);
  ApePacketArena::Write(r.words, {data, n});
  PutFields(s, e, 0, slot_words::ChunkWord(e.Reserved2, r.ref.chunk));
  Put(s.serial, serial);
  return true;
}

}  // namespace vx
