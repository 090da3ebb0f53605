// The compact slots of an element ring and their reader protocol.
#include "decode/ape_ring_slots.h"

#include <algorithm>
#include <new>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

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

ApeSlotStore::SlotMapping::SlotMapping(uint32_t count) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  bytes = (std::size_t{count} * sizeof(Slot) + page - 1) / page * page;
  // Large pages where the system offers them: taking a large page costs far
  // less than taking its 4 KiB pages one by one. The mapping then starts on one.
  const bool large = bytes >= kLargePage;
  const std::size_t reserve = large ? bytes + kLargePage : bytes;
  // Not written here: an untouched page of an anonymous mapping costs
  // nothing and reads as zeros ("never written").
  void* p = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto begin = reinterpret_cast<uintptr_t>(p);
  if (large) {
    const uintptr_t aligned = (begin + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > begin) munmap(p, aligned - begin);
    const uintptr_t end = begin + reserve;
    if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    begin = aligned;
    madvise(reinterpret_cast<void*>(begin), bytes, MADV_HUGEPAGE);
  }
  slots = reinterpret_cast<Slot*>(begin);
  try {
    committer = std::make_unique<PageCommitter>(reinterpret_cast<uint8_t*>(slots), bytes);
  } catch (const std::bad_alloc&) {
    munmap(slots, bytes);
    throw;
  }
}

ApeSlotStore::SlotMapping::~SlotMapping() {
  committer.reset();  // its thread is done with the pages first
  munmap(slots, bytes);
}

void ApeSlotStore::SlotMapping::Discard(uint32_t count) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t used = std::min(bytes, (std::size_t{count} * sizeof(Slot) + page - 1) / page * page);
  committer->Restart();
  // Private anonymous pages given back read as zeros again.
  if (used > 0) madvise(slots, used, MADV_DONTNEED);
}

ApeSlotStore::ApeSlotStore(uint32_t slots)
    : mapping_(std::max<uint32_t>(slots, 1)),
      slots_(mapping_.slots),
      size_(std::max<uint32_t>(slots, 1)),
      arena_(size_) {}

uint64_t ApeSlotStore::SlotBytes() { return sizeof(Slot) + ApePacketArena::BytesPerPacketSlot(); }
uint64_t ApeSlotStore::FixedBytes() { return sizeof(ApeSlotStore) + ApePacketArena::FixedBytes(); }
uint64_t ApeSlotStore::HeldBytes() const {
  return uint64_t{touched_.load(std::memory_order_acquire)} * sizeof(Slot) + arena_.HeldBytes();
}

void ApeSlotStore::Clear(uint64_t lastSerial) {
  // Readers check this before and after they copy; what the arena writes
  // into chunks it gives back, and the slots' pages going back to the
  // system, come after it: a reader that copied zeros from a page given
  // back finds its serial cleared.
  clearedUpTo_.store(lastSerial);
  const uint32_t touched = touched_.exchange(0);
  arena_.ReleaseAll();
  mapping_.Discard(touched);
}

bool ApeSlotStore::Read(uint32_t index, uint64_t wanted, ApeSlotCopy& out) const {
  // A slot never written is not looked at (its page may not exist yet).
  if (index >= size_ || index >= touched_.load(std::memory_order_acquire)) return false;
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
  if (index >= size_ || index >= touched_.load(std::memory_order_acquire)) return 0;
  const uint64_t serial = Load(slots_[index].serial) & ~kBusy;
  return serial > clearedUpTo_.load() ? serial : 0;
}

}  // namespace vx
