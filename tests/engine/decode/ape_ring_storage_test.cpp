// The ring's packet storage and its readers: every element keeps its own
// packet data however the ring wraps, a failed allocation costs only its
// element's data, Clear gives the storage back, a big ring takes memory
// only for the slots written, the decoder's quick store
// leaves the ring as every step would, and readers racing the writer (and
// its Clear) never keep a torn copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "acquisition/fetch_run.h"
#include "core/run_state.h"
#include "decode/ape_ring.h"
#include "decode/ape_ring_store.h"
#include "engine/decode/decoder_fixture.h"

namespace vx::test {
namespace {

// A self-checking element: every field and data byte follows from n.
uint8_t DataByte(uint64_t n, std::size_t k) { return static_cast<uint8_t>(n * 31 + k * 7 + (n >> 8)); }
uint16_t LengthOf(uint64_t n) { return static_cast<uint16_t>(n * 37 % 560); }  // up to beyond 508

// Its data goes into a fixed buffer, whose address does not change by it.
using PacketBytes = std::array<uint8_t, kPacDataBufferSize>;
S_APE_ELEMENT Checked(uint64_t n, uint16_t type, PacketBytes& data) {
  S_APE_ELEMENT e;
  e.SetTime(n);
  e.Type = type;
  e.Sid = static_cast<uint8_t>(n);
  e.Did = static_cast<uint8_t>(n >> 8);
  e.Length = LengthOf(n);
  e.Stored = static_cast<uint16_t>(n >> 16);
  e.Crc = static_cast<uint16_t>(n * 3);
  e.Tries = static_cast<uint16_t>(n >> 3);
  for (std::size_t k = 0; k < data.size(); ++k) data[k] = DataByte(n, k);
  return e;
}

// The n the copy was made from (its time), or 0 when any field or byte disagrees.
uint64_t Verify(const ApeSlotCopy& c) {
  const uint64_t n = c.element.Time();
  const S_APE_ELEMENT& e = c.element;
  if (e.Sid != static_cast<uint8_t>(n) || e.Did != static_cast<uint8_t>(n >> 8) || e.Length != LengthOf(n) ||
      e.Stored != static_cast<uint16_t>(n >> 16) || e.Crc != static_cast<uint16_t>(n * 3) ||
      e.Tries != static_cast<uint16_t>(n >> 3) || e.Data != nullptr)
    return 0;
  if (e.Type == APE_TYPE_PAC && (e.wFlags & APE_FLAG_NO_DATA) == 0)
    for (std::size_t k = 0; k < std::min<std::size_t>(e.Length, kPacDataBufferSize); ++k)
      if (c.data[k] != DataByte(n, k)) return 0;
  return n;
}

uint16_t TypeOf(uint64_t n) { return n % 3 == 0 ? APE_TYPE_ACK : APE_TYPE_PAC; }

TEST(ApeRingStorage, EveryElementKeepsItsOwnPacketDataAcrossWraps) {
  // Ring sizes below, at and above one storage chunk's packets.
  for (const uint32_t capacity : {1u, 3u, 8u, 100u, 1000u}) {
    ApeRing ring(capacity);
    PacketBytes data;
    const uint64_t stores = capacity * 5 + 7;
    for (uint64_t n = 1; n <= stores; ++n) ASSERT_TRUE(ring.Store(Checked(n, TypeOf(n), data), data.data(), true));
    ASSERT_EQ(ring.Count(), capacity);
    for (uint32_t i = 0; i < capacity; ++i) {
      ApeSlotCopy c;
      ASSERT_TRUE(ring.ReadSlot(i, c)) << capacity << " " << i;
      EXPECT_EQ(Verify(c), c.serial) << capacity << " " << i;
      EXPECT_EQ(c.element.wFlags, 0) << capacity << " " << i;
    }
    // The storage holds no more than the ring's elements need.
    EXPECT_LE(ring.StorageBytes(), capacity * ApeRing::SlotBytes() + 3 * 64 * 1024) << capacity;
  }
}

TEST(ApeRingStorage, SlotsAreCompactAndStorageGrowsWithWhatIsStoredAndGoesWithClear) {
  ApeRing ring(1000);
  const uint64_t empty = ring.StorageBytes();
  EXPECT_LE(empty, 50u * 1000);  // 48 bytes a slot before any packet, and a little bookkeeping
  PacketBytes data;
  for (uint64_t n = 1; n <= 500; ++n) ring.Store(Checked(n, APE_TYPE_ACK, data), nullptr, true);
  EXPECT_EQ(ring.StorageBytes(), empty + 500 * 48);  // the slots written, no packet storage
  for (uint64_t n = 501; n <= 1000; ++n) ring.Store(Checked(n, APE_TYPE_PAC, data), data.data(), true);
  const uint64_t full = ring.StorageBytes();
  EXPECT_GE(full, empty + 500 * 200);

  ring.Clear();
  EXPECT_EQ(ring.StorageBytes(), empty);
  ApeSlotCopy c;
  EXPECT_FALSE(ring.ReadSlot(600, c));  // cleared elements are gone with their data
  EXPECT_EQ(ring.SlotSerial(600), 0u);
  ring.Store(Checked(1001, APE_TYPE_PAC, data), data.data(), true);
  ASSERT_TRUE(ring.ReadSlot(0, c));
  EXPECT_EQ(Verify(c), 1001u);
  EXPECT_EQ(c.serial, 1001u);
}

// Resident memory of the process, from /proc.
// Under a sanitizer its shadow memory, taken as the ring is written and kept
// after Clear, outweighs what the test looks at.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kResidentTellsTheRingsMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kResidentTellsTheRingsMemory = false;
#else
constexpr bool kResidentTellsTheRingsMemory = true;
#endif
#else
constexpr bool kResidentTellsTheRingsMemory = true;
#endif

int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

TEST(ApeRingStorage, ABigRingTakesMemoryOnlyForTheSlotsWrittenAndGivesItBackAtClear) {
  // 2,000,000 slots would be 96 MB taken whole; a few megabytes are taken
  // ahead of the writer.
  constexpr uint32_t kSlots = 2'000'000;
  constexpr int64_t kMargin = kResidentTellsTheRingsMemory ? int64_t{32} << 20 : INT64_MAX / 2;
  const int64_t before = ResidentBytes();
  ApeRing ring(kSlots);
  EXPECT_LT(ResidentBytes() - before, kMargin) << "created";
  // Never-written slots read as empty, their pages not taken by reading.
  ApeSlotCopy c;
  uint32_t found = 0;
  for (uint32_t i = 0; i < kSlots; ++i) found += ring.ReadSlot(i, c) || ring.SlotSerial(i) != 0;
  EXPECT_EQ(found, 0u);
  EXPECT_LT(ResidentBytes() - before, kMargin) << "read";

  PacketBytes data;
  const S_APE_ELEMENT ack = Checked(1, APE_TYPE_ACK, data);
  for (uint32_t n = 0; n < kSlots / 2; ++n) ring.Store(ack, nullptr, true);
  if (kResidentTellsTheRingsMemory) {
    EXPECT_GE(ResidentBytes() - before, int64_t{kSlots / 2} * 48 - kMargin) << "half filled";
  }
  EXPECT_TRUE(ring.ReadSlot(kSlots / 2 - 1, c));
  EXPECT_FALSE(ring.ReadSlot(kSlots / 2, c));

  ring.Clear();
  EXPECT_LT(ResidentBytes() - before, kMargin) << "cleared";
  EXPECT_FALSE(ring.ReadSlot(0, c));
  ring.Store(ack, nullptr, true);
  EXPECT_TRUE(ring.ReadSlot(0, c));
  EXPECT_EQ(c.serial, kSlots / 2 + 1);
}

// The whole state a reader can see: indexes, counts, every slot's copy and
// the storage held.
void ExpectSameRings(const ApeRing& a, const ApeRing& b, const std::string& where) {
  ASSERT_EQ(a.Count(), b.Count()) << where;
  ASSERT_EQ(a.WriteIndex(), b.WriteIndex()) << where;
  ASSERT_EQ(a.OldestIndex(), b.OldestIndex()) << where;
  ASSERT_EQ(a.Wrapped(), b.Wrapped()) << where;
  ASSERT_EQ(a.LastSerial(), b.LastSerial()) << where;
  ASSERT_EQ(a.StorageBytes(), b.StorageBytes()) << where;
  for (uint32_t i = 0; i < a.Capacity(); ++i) {
    ApeSlotCopy ca, cb;
    const bool ra = a.ReadSlot(i, ca), rb = b.ReadSlot(i, cb);
    ASSERT_EQ(ra, rb) << where << " slot " << i;
    if (!ra) continue;
    ASSERT_EQ(ca.serial, cb.serial) << where << " slot " << i;
    ASSERT_EQ(std::memcmp(&ca.element, &cb.element, sizeof ca.element), 0) << where << " slot " << i;
    ASSERT_EQ(ca.data, cb.data) << where << " slot " << i;
  }
}

// The decoder's quick stores (ring mode) leave the ring as StoreElement
// leaves it, or refuse and change nothing: packets overwritten that are or
// are not the last in their storage chunk, packets that need a new chunk,
// a Clear between, a re-arm asked for.
TEST(ApeRingStorage, ThePlainStoreLeavesTheRingAsStoreElementDoes) {
  struct Case {
    uint32_t capacity;
    uint32_t pacEvery;  // every n-th element a PAC, the others ACK, NAK or ITT
  };
  // Capacities prime to the PAC interval: PACs and the others take turns in
  // a slot, and storage chunks fill and empty.
  const Case cases[] = {{1, 2}, {3, 2}, {8, 3}, {101, 2}, {101, 4}, {1001, 5}};
  const uint16_t plainTypes[] = {APE_TYPE_ACK, APE_TYPE_NAK, APE_TYPE_ITT};
  // The recording flag as found, back also after a failed assertion.
  struct RecordingKept {
    uint32_t value = g_bApeRecording.load();
    ~RecordingKept() { g_bApeRecording.store(value); }
  } kept;
  uint64_t plainStores = 0, refusals = 0;
  for (const Case& k : cases) {
    ApeRing quick(k.capacity), steps(k.capacity);
    FetchRun runQuick, runSteps;
    const ApeStoreSettings settings;  // ring mode, no trigger
    PacketBytes data;
    const uint64_t stores = uint64_t{k.capacity} * 4 + 11;
    for (uint64_t n = 1; n <= stores; ++n) {
      const std::string where = std::to_string(k.capacity) + " " + std::to_string(k.pacEvery) + " " + std::to_string(n);
      if (n == stores / 2) {
        quick.Clear();
        steps.Clear();
      }
      const bool rearm = n % 17 == 0;
      if (rearm) {
        quick.RequestTriggerRearm();
        steps.RequestTriggerRearm();
      }
      // A stretch without packets longer than the ring: its storage empties.
      const bool quiet = n > stores / 4 && n <= stores / 4 + k.capacity + 2;
      const uint16_t type = n % k.pacEvery == 0 && !quiet ? APE_TYPE_PAC : plainTypes[n % 3];
      S_APE_ELEMENT a = Checked(n, type, data), b = a;
      a.Data = b.Data = data.data();
      g_bApeRecording.store(1);
      if (type == APE_TYPE_PAC ? quick.TryStorePacket(a, a.Data) : quick.TryStorePlain(a)) {
        ASSERT_FALSE(rearm) << where;
        ++plainStores;
      } else {
        ++refusals;
        ExpectSameRings(quick, steps, where + " refused");  // nothing done yet: as before the store
        quick.StoreElement(runQuick, a, settings);
      }
      const uint32_t recordingQuick = g_bApeRecording.load();
      g_bApeRecording.store(1);
      steps.StoreElement(runSteps, b, settings);
      ASSERT_EQ(g_bApeRecording.load(), recordingQuick) << where;
      ExpectSameRings(quick, steps, where);
    }
  }
  // Both ways were taken: stores done quickly and stores refused (a re-arm,
  // a chunk's last packet overwritten, a new chunk needed).
  EXPECT_GT(plainStores, 0u);
  EXPECT_GT(refusals, 0u);
}

bool g_failAlloc = false;
uint8_t* FailingAlloc(std::size_t bytes) { return g_failAlloc ? nullptr : new uint8_t[bytes]; }

TEST(ApeRingStorage, AStoreWithoutMemoryLosesOnlyItsOwnData) {
  ApeRing ring(2);
  ring.SetAllocator(FailingAlloc);
  std::vector<uint8_t> data(kPacDataBufferSize, 0x5A);
  S_APE_ELEMENT pac;
  pac.Type = APE_TYPE_PAC;
  pac.Length = kPacDataBufferSize;
  ring.Store(pac, data.data(), true);
  // No memory from now on: longest packets go into the storage there is
  // until one needs more.
  g_failAlloc = true;
  int stores = 0;
  ApeSlotCopy last;
  for (; stores < 100; ++stores) {
    ring.Store(pac, data.data(), true);
    ASSERT_TRUE(ring.ReadSlot((ring.WriteIndex() + 1) % 2, last));
    if (last.element.wFlags & APE_FLAG_NO_DATA) break;
  }
  g_failAlloc = false;
  ASSERT_LT(stores, 100);
  EXPECT_GT(stores, 0);  // the storage taken before served without allocating
  EXPECT_EQ(last.element.Type, APE_TYPE_PAC);
  EXPECT_EQ(last.element.wFlags, APE_FLAG_NO_DATA);
  ApeSlotCopy before;
  ASSERT_TRUE(ring.ReadSlot(ring.WriteIndex(), before));
  EXPECT_EQ(before.element.wFlags, 0);  // the element before keeps its data
  EXPECT_TRUE(std::all_of(before.data.begin(), before.data.end(), [](uint8_t b) { return b == 0x5A; }));

  ring.Store(pac, data.data(), true);  // memory again: data again
  ASSERT_TRUE(ring.ReadSlot((ring.WriteIndex() + 1) % 2, last));
  EXPECT_EQ(last.element.wFlags, 0);
  EXPECT_TRUE(std::all_of(last.data.begin(), last.data.end(), [](uint8_t b) { return b == 0x5A; }));
}

class RingStorageHandOver : public DecoderTest {};

TEST_F(RingStorageHandOver, PreTriggerPacketsArriveWithTheirDataOrFlaggedWithZeros) {
  g_Parameters.TriggerSettings.TriggerActive = 1;
  g_Parameters.TriggerSettings.TriggerTarget = 1;
  ring.AllocatePreTrigger(10);
  run.apeRing = &ring;
  uint8_t bytes[kPacDataBufferSize];
  for (bool fail : {true, false}) {
    std::fill(std::begin(bytes), std::end(bytes), fail ? 0xEE : 0x11);
    S_APE_ELEMENT pac;
    pac.Type = APE_TYPE_PAC;
    pac.Length = 20;
    pac.Data = bytes;
    ring.SetAllocator(fail ? +[](std::size_t) -> uint8_t* { return nullptr; } : FailingAlloc);
    StoreProtocolElement(run, pac);
  }
  ring.SetAllocator(FailingAlloc);
  run.trigger.Occur();
  S_APE_ELEMENT trigger;
  trigger.Type = APE_TYPE_ITT;
  StoreProtocolElement(run, trigger);
  ASSERT_EQ(ring.Count(), 3u);
  ApeSlotCopy lost, kept;
  ASSERT_TRUE(ring.ReadSlot(0, lost));
  ASSERT_TRUE(ring.ReadSlot(1, kept));
  EXPECT_EQ(kept.element.wFlags, 0);
  EXPECT_TRUE(std::all_of(kept.data.begin(), kept.data.begin() + 20, [](uint8_t b) { return b == 0x11; }));
  EXPECT_EQ(lost.element.wFlags, APE_FLAG_NO_DATA);
  lost.data.fill(0xCC);
  ASSERT_TRUE(ring.ReadSlot(0, lost));
  EXPECT_TRUE(std::all_of(lost.data.begin(), lost.data.begin() + 20, [](uint8_t b) { return b == 0; }));
}

// Torn-read detection: a writer stores self-checking elements (packets of
// every length, so storage chunks are taken and given back all the time,
// and now and then a Clear) while readers copy slots by ReadSlot and by
// ReadSlotIf and verify every copy they keep.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint64_t kTornStores = 30'000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr uint64_t kTornStores = 30'000;
#else
constexpr uint64_t kTornStores = 1'000'000;
#endif
#else
constexpr uint64_t kTornStores = 1'000'000;
#endif

TEST(ApeRingStorage, ReadersRacingTheWriterNeverKeepATornCopy) {
  const char* env = std::getenv("VX_RING_STORES");
  const uint64_t stores = env && std::strtoull(env, nullptr, 10) > 0 ? std::strtoull(env, nullptr, 10) : kTornStores;
  ApeRing ring(97);
  std::atomic<bool> done{false};
  std::atomic<uint64_t> bad{0}, kept{0}, refused{0};
  auto reader = [&](bool byRow) {
    ApeSlotCopy c;
    uint32_t i = 0;
    while (!done.load(std::memory_order_relaxed)) {
      i = (i + 1) % ring.Capacity();
      bool ok;
      uint64_t serial = 0;
      if (byRow) {
        serial = ring.SlotSerial(i);
        ok = serial != 0 && ring.ReadSlotIf(i, serial, c);
      } else {
        ok = ring.ReadSlot(i, c);
      }
      if (!ok) {
        ++refused;
        continue;
      }
      ++kept;
      if (Verify(c) != c.serial || (byRow && c.serial != serial)) ++bad;
    }
  };
  std::thread r1(reader, false), r2(reader, true), r3(reader, false);
  PacketBytes data;
  for (uint64_t n = 1; n <= stores; ++n) {
    // Every other element goes the decoder's quick way.
    const S_APE_ELEMENT e = Checked(n, TypeOf(n), data);
    const bool quick = n % 2 == 0 && (e.Type == APE_TYPE_PAC ? ring.TryStorePacket(e, data.data()) : ring.TryStorePlain(e));
    if (!quick) ring.Store(e, data.data(), true);
    if (n % 100'003 == 0) ring.Clear();
  }
  done = true;
  r1.join();
  r2.join();
  r3.join();
  EXPECT_EQ(bad.load(), 0u);
  EXPECT_GT(kept.load(), 0u);
  EXPECT_EQ(ring.LastSerial(), stores);
}

}  // namespace
}  // namespace vx::test
