// Engine-private: not on the include path of the windows.
// The packet data storage of an element ring.
//
// Packet bytes live in chunks owned by the arena, packed one after another
// in 64-bit words; a stored packet is referenced by {chunk, word offset}.
// A chunk is taken when the one being filled has no room left and is given
// up as soon as no stored packet lies in it any more; nothing is allocated
// per packet. Chunk memory comes from a mapping the arena reserves
// untouched at creation, one place per chunk table entry: its pages are
// taken as chunks are first used (large pages where the system offers
// them), kept for the next chunk while the arena lives, and given back by
// ReleaseAll; so the storage costs what the most packets stored at once took.
// The owner releases a packet's words when the element holding them is
// overwritten or cleared.
//
// Threads: one writer (Reserve, Write, Release, ReleaseAll) and any number
// of readers (ReadGuard, Read). Words are read and written as atomics, so a
// reader racing the writer gets stale or new words, never undefined ones;
// the owner's slot serial tells it whether its copy is whole. Chunk memory
// is freed only while no reader is inside a ReadGuard; a chunk released
// while one is inside is kept aside and freed by the writer when it next
// takes or frees a chunk with no reader inside. The writer never waits.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace vx {

class PageCommitter;

class ApePacketArena {
 public:
  // Chunk memory from elsewhere (tests), freed with delete[]; null: the
  // arena's own mapping.
  using AllocFn = uint8_t* (*)(std::size_t bytes);

  // The largest packet, in words.
  static constexpr uint32_t kPacketWords = 64;
  static constexpr uint32_t kNoChunk = 0xFFFFFFFFu;

  struct Ref {
    uint32_t chunk = kNoChunk;  // kNoChunk: no data
    uint32_t word = 0;
  };

  // Storage for packets of up to `packets` slots (chunk size and the chunk
  // table follow from it). Throws std::bad_alloc when the table or the
  // mapping for the chunks cannot be had.
  explicit ApePacketArena(uint32_t packets);
  ~ApePacketArena();
  ApePacketArena(const ApePacketArena&) = delete;
  ApePacketArena& operator=(const ApePacketArena&) = delete;

  // Writer: words of its own for a packet of `bytes` (1 to 512) bytes: its
  // reference and its first word; no chunk (and null) when memory cannot
  // be had. Inline while the chunk being filled has room.
  struct Reserved {
    uint64_t* words = nullptr;
    Ref ref;
  };
  Reserved Reserve(std::size_t bytes, AllocFn alloc);
  // Writer: the packet's bytes into the words Reserve gave for them (the
  // last word's bytes beyond them are not kept).
  static void Write(uint64_t* to, std::span<const uint8_t> bytes);
  // Writer: the packet of ref is no longer stored. Inline while its chunk
  // keeps other packets.
  void Release(Ref ref);
  // Writer: Release when it takes no slow step (the chunk keeps other
  // packets, or ref names none); false, nothing done, otherwise.
  bool TryReleaseQuick(Ref ref);
  // Writer: Reserve for a packet of `bytes` (1 to 512) would take no new
  // chunk; and Reserve once that is known.
  bool HasRoomFor(std::size_t bytes) const { return fill_ + static_cast<uint32_t>((bytes + 7) / 8) <= chunkWords_; }
  Reserved ReserveInRoom(std::size_t bytes);
  // Writer: every packet is released and every chunk freed.
  void ReleaseAll();

  // Readers: while a guard lives, no chunk memory is freed.
  class ReadGuard {
   public:
    explicit ReadGuard(const ApePacketArena& a) : arena_(a) { arena_.readers_.fetch_add(1); }
    ~ReadGuard() { arena_.readers_.fetch_sub(1, std::memory_order_release); }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

   private:
    const ApePacketArena& arena_;
  };
  // Reader (inside a guard): out.size() bytes of the packet at ref; false
  // when its chunk is gone (the owner's serial check then fails as well).
  bool Read(Ref ref, std::span<uint8_t> out) const;

  // Bytes held now (any thread): the chunks and their table; and the most
  // it can hold for its slots.
  uint64_t HeldBytes() const {
    return heldBytes_.load(std::memory_order_relaxed) + uint64_t{chunkCount_} * sizeof(Chunk);
  }
  static uint64_t MostBytes(uint32_t packets);
  // Worst-case bytes per packet slot and the fixed part, for the ring's memory figure.
  static uint64_t BytesPerPacketSlot();
  static uint64_t FixedBytes();

 private:
  struct Chunk {
    std::atomic<uint64_t*> words{nullptr};  // readers load it
    uint32_t live = 0;                      // packets stored in it
    uint32_t next = kNoChunk;               // free table entries are listed
    bool own = false;                       // its memory lies in the arena's mapping
  };
  static uint32_t ChunkWordsFor(uint32_t packets);
  static uint32_t ChunksFor(uint32_t packets, uint32_t chunkWords);
  void FreeChunk(uint32_t index);
  void FreeRetiredIfNoReaders();
  // No chunk being filled (it reads as a full one).
  void DropCurrent() {
    current_ = kNoChunk;
    fill_ = chunkWords_;
    currentWords_ = nullptr;
  }
  // Release stores (readers load with acquire; x86: plain moves).
  static void StoreWord(uint64_t& w, uint64_t v) { std::atomic_ref<uint64_t>(w).store(v, std::memory_order_release); }
  // The slow paths: a new chunk to fill; the last packet of a chunk (or none).
  [[gnu::noinline]] Reserved ReserveInNewChunk(std::size_t bytes, AllocFn alloc);
  [[gnu::noinline]] void ReleaseLast(uint32_t chunk);

  const uint32_t chunkWords_;
  std::unique_ptr<Chunk[]> chunks_;
  const uint32_t chunkCount_;
  uint32_t freeEntry_ = kNoChunk;  // first unused table entry
  uint32_t current_ = kNoChunk;    // the chunk being filled
  uint32_t fill_;                  // words used in it; chunkWords_ while there is none
  uint64_t* currentWords_ = nullptr;  // its memory
  uint64_t* retired_ = nullptr;    // freed while a reader was inside, linked by their first words
  // The arena's own chunk memory: entry i at own_ + i chunks.
  uint8_t* own_ = nullptr;
  void* ownMapping_ = nullptr;
  std::size_t ownMappingBytes_ = 0;
  uint32_t ownUsed_ = 0;           // entries whose memory was taken since the last ReleaseAll
  std::unique_ptr<PageCommitter> ownCommitter_;
  std::atomic<uint64_t> heldBytes_{0};
  mutable std::atomic<uint32_t> readers_{0};
};

// The packet goes word by word, each a release store (StoreWord); the
// last bytes of a packet that does not end on a word go as one more word.
[[gnu::always_inline]] inline void ApePacketArena::Write(uint64_t* to, std::span<const uint8_t> packet) {
  static_assert(std::endian::native == std::endian::little);
  const uint8_t* from = packet.data();
  const std::size_t bytes = std::min<std::size_t>(packet.size(), kPacketWords * sizeof(uint64_t));
  const std::size_t whole = bytes / 8;
  std::size_t i = 0;
  for (; i + 4 <= whole; i += 4) {
    uint64_t a, b, c, d;
    std::memcpy(&a, from + 8 * i, 8);
    std::memcpy(&b, from + 8 * i + 8, 8);
    std::memcpy(&c, from + 8 * i + 16, 8);
    std::memcpy(&d, from + 8 * i + 24, 8);
    StoreWord(to[i], a);
    StoreWord(to[i + 1], b);
    StoreWord(to[i + 2], c);
    StoreWord(to[i + 3], d);
  }
  if (i + 2 <= whole) {
    uint64_t a, b;
    std::memcpy(&a, from + 8 * i, 8);
    std::memcpy(&b, from + 8 * i + 8, 8);
    StoreWord(to[i], a);
    StoreWord(to[i + 1], b);
    i += 2;
  }
  if (i < whole) {
    uint64_t a;
    std::memcpy(&a, from + 8 * i, 8);
    StoreWord(to[i], a);
  }
  if (const std::size_t rest = bytes % 8) {
    // The packet's last eight bytes shifted down, or byte by byte when it
    // is shorter: nothing beyond the packet is read.
    uint64_t v = 0;
    if (bytes >= 8) {
      std::memcpy(&v, from + bytes - 8, 8);
      v >>= 8 * (8 - rest);
    } else {
      for (std::size_t k = 0; k < rest; ++k) v |= uint64_t{from[k]} << (8 * k);
    }
    StoreWord(to[whole], v);
  }
}

[[gnu::always_inline]] inline ApePacketArena::Reserved ApePacketArena::ReserveInRoom(std::size_t bytes) {
  const Reserved r{currentWords_ + fill_, {current_, fill_}};
  fill_ += static_cast<uint32_t>((bytes + 7) / 8);
  ++chunks_[current_].live;
  return r;
}

[[gnu::always_inline]] inline ApePacketArena::Reserved ApePacketArena::Reserve(std::size_t bytes, AllocFn alloc) {
  const uint32_t words = static_cast<uint32_t>((bytes + 7) / 8);
  // No chunk being filled reads as a full one.
  if (fill_ + words > chunkWords_ || words - 1 >= kPacketWords) [[unlikely]]
    return ReserveInNewChunk(bytes, alloc);
  return ReserveInRoom(bytes);
}

[[gnu::always_inline]] inline bool ApePacketArena::TryReleaseQuick(Ref ref) {
  if (ref.chunk >= chunkCount_) return true;
  uint32_t& live = chunks_[ref.chunk].live;
  if (live <= 1) return false;
  --live;
  return true;
}

[[gnu::always_inline]] inline void ApePacketArena::Release(Ref ref) {
  if (!TryReleaseQuick(ref)) [[unlikely]] ReleaseLast(ref.chunk);
}

}  // namespace vx
