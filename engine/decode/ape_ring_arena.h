// Engine-private: not on the include path of the windows.
// The packet data storage of an element ring.
//
// Packet bytes live in chunks owned by the arena, packed one after another
// in 64-bit words; a stored packet is referenced by {chunk, word offset}.
// A chunk is allocated when the one being filled has no room left and is
// freed as soon as no stored packet lies in it any more, so the storage
// grows and shrinks with what is stored; nothing is allocated per packet.
// The owner releases a packet's words when the element holding them is
// overwritten or cleared.
//
// Threads: one writer (Reserve, Write, Release, ReleaseAll) and any number
// of readers (ReadGuard, Read). Words are read and written as atomics, so a
// reader racing the writer gets stale or new words, never undefined ones;
// the owner's slot serial tells it whether its copy is whole. Chunk memory
// is freed only while no reader is inside a ReadGuard; a chunk released
// while one is inside is kept aside and freed by the writer later. The
// writer never waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vx {

class ApePacketArena {
 public:
  using AllocFn = uint8_t* (*)(std::size_t bytes);  // memory freed with delete[]

  // The largest packet, in words.
  static constexpr uint32_t kPacketWords = 64;
  static constexpr uint32_t kNoChunk = 0xFFFFFFFFu;

  struct Ref {
    uint32_t chunk = kNoChunk;  // kNoChunk: no data
    uint32_t word = 0;
  };

  // Storage for packets of up to `packets` slots (chunk size and the chunk
  // table follow from it). Throws std::bad_alloc when the table cannot be had.
  explicit ApePacketArena(uint32_t packets);
  ~ApePacketArena();
  ApePacketArena(const ApePacketArena&) = delete;
  ApePacketArena& operator=(const ApePacketArena&) = delete;

  // Writer: room for `bytes` (1 to 512) bytes, or no chunk when memory
  // cannot be had.
  Ref Reserve(std::size_t bytes, AllocFn alloc);
  // Writer: the packet's bytes into its reserved words (the last word padded with zeros).
  void Write(Ref ref, std::span<const uint8_t> bytes);
  // Writer: the packet of ref is no longer stored.
  void Release(Ref ref);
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
  };
  static uint32_t ChunkWordsFor(uint32_t packets);
  static uint32_t ChunksFor(uint32_t packets, uint32_t chunkWords);
  void FreeChunk(uint32_t index);
  void FreeRetiredIfNoReaders();

  const uint32_t chunkWords_;
  std::unique_ptr<Chunk[]> chunks_;
  const uint32_t chunkCount_;
  uint32_t freeEntry_ = kNoChunk;  // first unused table entry
  uint32_t current_ = kNoChunk;    // the chunk being filled
  uint32_t fill_ = 0;              // words used in it
  uint64_t* retired_ = nullptr;    // freed while a reader was inside, linked by their first words
  std::atomic<uint64_t> heldBytes_{0};
  mutable std::atomic<uint32_t> readers_{0};
};

}  // namespace vx
