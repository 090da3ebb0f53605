// The compact slots of an element ring and their reader protocol.
#include "decode/ape_ring_slots.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <thread>

#include <sys/mman.h>

namespace vx {

namespace {

// A reader gives up on a slot that changed this many times while it read.
constexpr int kReadTries = 64;

// Every shared word is loaded with acquire (the writer stores with release;
// plain moves on x86): a reader that sees any word written after a slot was
// marked busy then sees the mark, and its last serial load comes after all
// its copying.
uint64_t Load(const uint64_t& w) {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(w)).load(std::memory_order_acquire);
}

using slot_words::kBusy;
using slot_words::RefOf;

}  // namespace

ApeSlotStore::ApeSlotStore(uint32_t slots)
    // Zero is "never written".
    : slots_(static_cast<Slot*>(std::calloc(std::max<uint32_t>(slots, 1), sizeof(Slot)))),
      size_(std::max<uint32_t>(slots, 1)),
      arena_(size_) {
  if (!slots_) throw std::bad_alloc();
  // The pages are taken now rather than by the first stores of a run (a
  // large ring filling for the first time would otherwise lose a third of
  // its speed to page faults); large pages where the system offers them.
  const std::size_t bytes = std::size_t{size_} * sizeof(Slot);
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  const auto begin = reinterpret_cast<uintptr_t>(slots_.get());
  const uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1), end = (begin + bytes) & ~(kLargePage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  auto* raw = reinterpret_cast<volatile uint8_t*>(slots_.get());
  for (std::size_t i = 0; i < bytes; i += 4096) raw[i] = 0;
}

void ApeSlotStore::FreeSlots::operator()(Slot* p) const { std::free(p); }

uint64_t ApeSlotStore::SlotBytes() { return sizeof(Slot) + ApePacketArena::BytesPerPacketSlot(); }
uint64_t ApeSlotStore::FixedBytes() { return sizeof(ApeSlotStore) + ApePacketArena::FixedBytes(); }
uint64_t ApeSlotStore::HeldBytes() const { return uint64_t{size_} * sizeof(Slot) + arena_.HeldBytes(); }

void ApeSlotStore::Clear(uint64_t lastSerial) {
  // Readers check this before and after they copy; what the arena writes
  // into chunks it gives back comes after it.
  clearedUpTo_.store(lastSerial);
  arena_.ReleaseAll();
}

bool ApeSlotStore::Read(uint32_t index, uint64_t wanted, ApeSlotCopy& out) const {
  if (index >= size_) return false;
  const Slot& s = slots_[index];
  const ApePacketArena::ReadGuard guard(arena_);
  for (int attempt = 0; attempt < kReadTries; ++attempt) {
    if (attempt >= 4) std::this_thread::yield();
    const uint64_t before = Load(s.serial);
    if (before == 0) return false;
    if (wanted != 0 && (before & ~kBusy) != wanted) return false;
    if (before & kBusy) continue;  // the writer is in it: try again
    if (before <= clearedUpTo_.load()) return false;

    const uint64_t time = Load(s.time), head = Load(s.head), counts = Load(s.counts);
    const uint64_t chunk = Load(s.chunk), word = Load(s.word);
    S_APE_ELEMENT e;
    e.SetTime(time);
    e.Type = static_cast<uint16_t>(head);
    e.wFlags = static_cast<uint16_t>(head >> 16);
    e.Sid = static_cast<uint8_t>(head >> 32);
    e.Did = static_cast<uint8_t>(head >> 40);
    e.Length = static_cast<uint16_t>(head >> 48);
    e.Stored = static_cast<uint16_t>(counts);
    e.Crc = static_cast<uint16_t>(counts >> 16);
    e.Tries = static_cast<uint16_t>(counts >> 32);
    e.Reserved1 = static_cast<uint16_t>(counts >> 48);
    e.Reserved2 = static_cast<uint32_t>(chunk);
    bool whole = true;
    if (e.Type == APE_TYPE_PAC) {
      const std::size_t n = std::min<std::size_t>(e.Length, kPacDataBufferSize);
      const ApePacketArena::Ref ref = RefOf(chunk, word);
      if (ref.chunk == ApePacketArena::kNoChunk) {
        std::fill_n(out.data.begin(), n, uint8_t{0});
      } else {
        whole = arena_.Read(ref, {out.data.data(), n});
      }
    }
    const uint64_t after = Load(s.serial);
    if (whole && after == before && before > clearedUpTo_.load()) {
      out.element = e;
      out.serial = before;
      return true;
    }
  }
  return false;
}

uint64_t ApeSlotStore::Serial(uint32_t index) const {
  if (index >= size_) return 0;
  const uint64_t serial = Load(slots_[index].serial) & ~kBusy;
  return serial > clearedUpTo_.load() ? serial : 0;
}

}  // namespace vx
