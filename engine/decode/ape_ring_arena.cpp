// The packet data storage of an element ring.
#include "decode/ape_ring_arena.h"
#include "decode/ape_ring_pages.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace vx {

namespace {

constexpr uint32_t kMinChunkWords = 512;   // 4 KiB
constexpr uint32_t kMaxChunkWords = 8192;  // 64 KiB
static_assert(kMinChunkWords % ApePacketArena::kPacketWords == 0);

// Acquire loads against the writer's release stores (StoreWord): a reader
// that sees a word the writer wrote after marking a slot sees the mark as
// well (x86: plain moves).
uint64_t LoadWord(const uint64_t& w) {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(w)).load(std::memory_order_acquire);
}

void FreeWords(uint64_t* words) { delete[] reinterpret_cast<uint8_t*>(words); }

}  // namespace

uint32_t ApePacketArena::ChunkWordsFor(uint32_t packets) {
  // About a sixteenth of the slots' largest packets, within 4 and 64 KiB.
  const uint64_t want = std::bit_ceil(std::max<uint64_t>(packets, 1) * 16);
  return static_cast<uint32_t>(std::clamp<uint64_t>(want, kMinChunkWords, kMaxChunkWords));
}

// Packets are released in the order they were stored, so every chunk in use
// but the oldest and the one being filled is full of stored packets (at
// least chunkWords / kPacketWords of them).
uint32_t ApePacketArena::ChunksFor(uint32_t packets, uint32_t chunkWords) {
  return packets / (chunkWords / kPacketWords) + 3;
}

uint64_t ApePacketArena::BytesPerPacketSlot() {
  return kPacketWords * sizeof(uint64_t) + sizeof(Chunk) * kPacketWords / kMinChunkWords;
}

uint64_t ApePacketArena::FixedBytes() {
  return sizeof(ApePacketArena) + 3 * sizeof(Chunk) + 2 * uint64_t{kMaxChunkWords} * sizeof(uint64_t);
}

uint64_t ApePacketArena::MostBytes(uint32_t packets) {
  return FixedBytes() + uint64_t{packets} * BytesPerPacketSlot();
}

ApePacketArena::ApePacketArena(uint32_t packets)
    : chunkWords_(ChunkWordsFor(packets)),
      chunks_(new Chunk[ChunksFor(packets, chunkWords_)]),
      chunkCount_(ChunksFor(packets, chunkWords_)),
      fill_(chunkWords_) {
  for (uint32_t i = 0; i + 1 < chunkCount_; ++i) chunks_[i].next = i + 1;
  freeEntry_ = 0;
  // Reserved only: nothing is taken from the system before a chunk is used.
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  const std::size_t bytes = std::size_t{chunkCount_} * chunkWords_ * sizeof(uint64_t);
  const bool large = bytes >= kLargePage;
  ownMappingBytes_ = large ? bytes + kLargePage : bytes;
  void* p = mmap(nullptr, ownMappingBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // Without it no packet could be kept: the ring cannot be had at this size.
  if (p == MAP_FAILED) throw std::bad_alloc();
  ownMapping_ = p;
  auto begin = reinterpret_cast<uintptr_t>(p);
  if (large) {
    begin = (begin + kLargePage - 1) & ~(kLargePage - 1);
    madvise(reinterpret_cast<void*>(begin), bytes, MADV_HUGEPAGE);
  }
  own_ = reinterpret_cast<uint8_t*>(begin);
  try {
    ownCommitter_ = std::make_unique<PageCommitter>(own_, bytes);
  } catch (const std::bad_alloc&) {
    munmap(ownMapping_, ownMappingBytes_);
    throw;
  }
}

ApePacketArena::~ApePacketArena() {
  for (uint32_t i = 0; i < chunkCount_; ++i)
    if (!chunks_[i].own) FreeWords(chunks_[i].words.load(std::memory_order_relaxed));
  ownCommitter_.reset();  // its thread is done with the pages first
  if (ownMapping_) munmap(ownMapping_, ownMappingBytes_);
  // No reader is left when the ring goes.
  for (uint64_t* p = retired_; p;) {
    uint64_t* next = reinterpret_cast<uint64_t*>(LoadWord(p[0]));
    FreeWords(p);
    p = next;
  }
}

void ApePacketArena::FreeRetiredIfNoReaders() {
  if (!retired_ || readers_.load() != 0) return;
  for (uint64_t* p = retired_; p;) {
    uint64_t* next = reinterpret_cast<uint64_t*>(LoadWord(p[0]));
    FreeWords(p);
    p = next;
  }
  retired_ = nullptr;
}

void ApePacketArena::FreeChunk(uint32_t index) {
  Chunk& c = chunks_[index];
  // Readers load the pointer after entering their guard; once it is null
  // and no reader is inside, none can reach the memory.
  uint64_t* words = c.words.exchange(nullptr);
  c.live = 0;
  c.next = freeEntry_;
  freeEntry_ = index;
  if (index == current_) DropCurrent();
  heldBytes_.fetch_sub(uint64_t{chunkWords_} * sizeof(uint64_t), std::memory_order_relaxed);
  if (c.own) {
    // The memory stays mapped (a reader may still copy stale words) and
    // goes to the next chunk of this entry: the entry is used again first.
    c.own = false;
    return;
  }
  if (readers_.load() == 0) {
    FreeWords(words);
    FreeRetiredIfNoReaders();
  } else {
    // A reader may be copying from it: kept (linked through its first word) until none is.
    StoreWord(words[0], reinterpret_cast<uint64_t>(retired_));
    retired_ = words;
  }
}

ApePacketArena::Reserved ApePacketArena::ReserveInNewChunk(std::size_t bytes, AllocFn alloc) {
  const uint32_t words = static_cast<uint32_t>(std::min<std::size_t>((bytes + 7) / 8, kPacketWords));
  if (words == 0) return {};
  FreeRetiredIfNoReaders();
  if (current_ == kNoChunk || fill_ + words > chunkWords_) {
    // A new chunk; the full one stays until its last packet is released.
    if (current_ != kNoChunk && chunks_[current_].live == 0) FreeChunk(current_);
    DropCurrent();
    if (freeEntry_ == kNoChunk) return {};
    const uint32_t index = freeEntry_;
    const std::size_t chunkBytes = std::size_t{chunkWords_} * sizeof(uint64_t);
    uint8_t* mem = nullptr;
    const bool own = !alloc && own_;
    if (own) {
      mem = own_ + std::size_t{index} * chunkBytes;
      ownCommitter_->Want(std::size_t{index + 1} * chunkBytes);
      ownUsed_ = std::max(ownUsed_, index + 1);
    } else {
      mem = alloc ? alloc(chunkBytes) : new (std::nothrow) uint8_t[chunkBytes];
      if (!mem) return {};
      if (reinterpret_cast<uintptr_t>(mem) % alignof(uint64_t) != 0) {
        delete[] mem;
        return {};
      }
    }
    Chunk& c = chunks_[index];
    freeEntry_ = c.next;
    c.next = kNoChunk;
    c.live = 0;
    c.own = own;
    c.words.store(reinterpret_cast<uint64_t*>(mem), std::memory_order_release);
    heldBytes_.fetch_add(uint64_t{chunkWords_} * sizeof(uint64_t), std::memory_order_relaxed);
    current_ = index;
    fill_ = 0;
    currentWords_ = reinterpret_cast<uint64_t*>(mem);
  }
  return ReserveInRoom(std::size_t{words} * sizeof(uint64_t));
}

void ApePacketArena::ReleaseLast(uint32_t chunk) {
  Chunk& c = chunks_[chunk];
  if (c.live > 0 && --c.live == 0) FreeChunk(chunk);
}

void ApePacketArena::ReleaseAll() {
  // From the last entry down: the free list then hands out the first ones first.
  for (uint32_t i = chunkCount_; i-- > 0;)
    if (chunks_[i].words.load(std::memory_order_relaxed)) FreeChunk(i);
  DropCurrent();
  // The own chunks' pages go back to the system (they read as zeros again).
  if (own_) ownCommitter_->Restart();
  if (own_ && ownUsed_ > 0) madvise(own_, std::size_t{ownUsed_} * chunkWords_ * sizeof(uint64_t), MADV_DONTNEED);
  ownUsed_ = 0;
}

bool ApePacketArena::Read(Ref ref, std::span<uint8_t> out) const {
  // The reference may come from a slot being overwritten: checked before use.
  const std::size_t words = (out.size() + 7) / 8;
  if (ref.chunk >= chunkCount_ || words > kPacketWords || ref.word + words > chunkWords_) return false;
  const uint64_t* w = chunks_[ref.chunk].words.load();
  if (!w) return false;
  w += ref.word;
  for (std::size_t i = 0; i < out.size(); i += 8) {
    const uint64_t v = LoadWord(w[i / 8]);
    std::memcpy(out.data() + i, &v, std::min<std::size_t>(8, out.size() - i));
  }
  return true;
}

}  // namespace vx
