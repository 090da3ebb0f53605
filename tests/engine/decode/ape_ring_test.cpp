#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/decode/decoder_fixture.h"

namespace vx::test {
namespace {

S_APE_ELEMENT Elem(uint16_t type, uint8_t sid = 0) {
  S_APE_ELEMENT e;
  e.Type = type;
  e.Sid = sid;
  return e;
}

TEST(ApeRing, StopAndRingModesWithCapacityThree) {
  struct Case { bool ringMode; int stores; uint32_t count, write, oldest; bool recording; };
  for (const Case c : {Case{false, 3, 3, 0, 0, false}, Case{false, 5, 3, 0, 0, false},
                       Case{true, 4, 3, 1, 1, true}}) {
    g_bApeRecording.store(1);
    ApeRing ring(3);
    for (int i = 0; i < c.stores; ++i) ring.Store(Elem(APE_TYPE_ITT, static_cast<uint8_t>(i)), nullptr, c.ringMode);
    EXPECT_EQ(ring.Count(), c.count);
    EXPECT_EQ(ring.WriteIndex(), c.write);
    EXPECT_EQ(ring.OldestIndex(), c.oldest);
    EXPECT_EQ(g_bApeRecording.load() != 0, c.recording);
    ApeSlotCopy first;
    ASSERT_TRUE(ring.ReadSlot(0, first));
    EXPECT_EQ(first.element.Sid, c.ringMode ? 3 : 0);  // stop mode never overwrites the oldest
  }
  ApeRing zero(0);
  EXPECT_EQ(zero.Capacity(), 1u);
}

// The record mode may change between stores (a parameter file loaded
// during a recording, or stores of either mode into a ring left full):
// whatever the modes, a full ring that takes an element has its oldest
// element right after it, and a stop-when-full ring that is full stores
// nothing more and ends the recording.
TEST(ApeRing, RecordModeChangesKeepTheOldestIndex) {
  struct Case {
    const char* name;
    std::vector<bool> modes;  // ring mode of each store, sids 0, 1, ...
    uint32_t write, oldest;
    bool wrapped, recording;
    std::vector<uint8_t> oldestFirst;  // sids
  };
  const std::vector<Case> cases = {
      {"stop-when-full fill, then a ring-mode store", {false, false, false, true}, 1, 1, true, false, {1, 2, 3}},
      {"stop-when-full fill, then two ring-mode stores", {false, false, false, true, true}, 2, 2, true, false,
       {2, 3, 4}},
      {"a ring-mode fill after stop-when-full stores", {false, true, true, true}, 1, 1, true, true, {1, 2, 3}},
      {"a wrapped ring, then a stop-when-full store", {true, true, true, true, false}, 1, 1, true, false, {1, 2, 3}},
      {"a stop-when-full fill after ring-mode stores", {true, true, false}, 0, 0, false, false, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_bApeRecording.store(1);
    ApeRing ring(3);
    for (std::size_t i = 0; i < c.modes.size(); ++i)
      ring.Store(Elem(APE_TYPE_ITT, static_cast<uint8_t>(i)), nullptr, c.modes[i]);
    EXPECT_EQ(ring.Count(), 3u);
    EXPECT_EQ(ring.WriteIndex(), c.write);
    EXPECT_EQ(ring.OldestIndex(), c.oldest);
    EXPECT_EQ(ring.Wrapped(), c.wrapped);
    EXPECT_EQ(g_bApeRecording.load() != 0, c.recording);
    std::vector<uint8_t> sids;
    for (uint32_t i = 0; i < ring.Count(); ++i) {
      ApeSlotCopy copy;
      if (ring.ReadSlot((ring.OldestIndex() + i) % ring.Capacity(), copy)) sids.push_back(copy.element.Sid);
    }
    EXPECT_EQ(sids, c.oldestFirst);
  }
}

// A recording in ring mode whose mode is switched to stop when full during
// the run (a parameter file loaded): the full ring ends the recording at the
// next store, and keeps what it holds.
TEST_F(DecoderTest, ARingSwitchedToStopWhenFullEndsTheRecording) {
  std::vector<S_RAW_ELEMENT> passes;
  for (uint32_t i = 0; i <= ring.Capacity() + 1; ++i) passes.push_back(W(ELEM_ITT, static_cast<uint8_t>(i), 1));
  Feed(passes);
  ASSERT_TRUE(ring.Wrapped());
  const uint64_t serial = ring.LastSerial();
  g_Parameters.ApeRecordMode = 0;
  Feed({W(ELEM_ITT, 1, 2), W(ELEM_ITT, 2, 3)});
  EXPECT_EQ(g_bApeRecording.load(), 0u);
  EXPECT_EQ(ring.LastSerial(), serial);
  EXPECT_EQ(ring.OldestIndex(), ring.WriteIndex());
}

TEST(ApeRing, PacDataOwnershipAndFailedAllocation) {
  ApeRing ring(1);
  uint8_t data[3] = {7, 8, 9};
  S_APE_ELEMENT pac = Elem(APE_TYPE_PAC);
  pac.Length = 3;
  ring.Store(pac, data, true);
  ring.Store(Elem(APE_TYPE_ACK), nullptr, true);  // keeps the slot's block
  ApeSlotCopy c;
  ASSERT_TRUE(ring.ReadSlot(0, c));
  EXPECT_EQ(c.element.Type, APE_TYPE_ACK);
  ring.SetAllocator([](std::size_t) -> uint8_t* { return nullptr; });
  ring.Store(pac, data, true);
  ASSERT_TRUE(ring.ReadSlot(0, c));
  EXPECT_EQ(c.element.Type, APE_TYPE_PAC);
  EXPECT_EQ(c.element.wFlags, APE_FLAG_NO_DATA);
  EXPECT_EQ(c.serial, 3u);
  EXPECT_FALSE(ring.ReadSlotIf(0, 2, c));  // an overwritten row is never shown
  EXPECT_FALSE(ring.ReadSlot(1, c));       // outside the ring
}

// Allocations that fail while failing is set, and otherwise hand out
// blocks full of a filler, as fresh memory may be.
std::atomic<bool> g_failAlloc{false};
uint8_t* FillerAlloc(std::size_t bytes) {
  if (g_failAlloc.load()) return nullptr;
  auto* block = new uint8_t[bytes];
  std::memset(block, 0xCD, bytes);
  return block;
}

TEST(ApeRing, AHandOverOfAPacketWithoutDataGivesZeroedBytes) {
  ApeRing ring(4);
  ring.SetAllocator(FillerAlloc);
  ring.AllocatePreTrigger(2);
  ApeStoreSettings monitor;
  monitor.triggerActive = true;
  monitor.triggerTarget = 1;
  monitor.postTrigger = 100;
  monitor.ringMode = true;
  uint8_t data[3] = {7, 8, 9};
  S_APE_ELEMENT pac = Elem(APE_TYPE_PAC);
  pac.Length = 3;
  pac.Data = data;
  FetchRun run;
  g_failAlloc.store(true);
  ring.StoreElement(run, pac, monitor);  // armed: the pre-trigger copy gets no data block
  g_failAlloc.store(false);
  run.trigger.Occur();
  S_APE_ELEMENT itt = Elem(APE_TYPE_ITT);
  ring.StoreElement(run, itt, monitor);  // the trigger: hand-over, then the ITT
  ASSERT_EQ(ring.Count(), 2u);
  ApeSlotCopy c;
  ASSERT_TRUE(ring.ReadSlot(0, c));
  EXPECT_EQ(c.element.Type, APE_TYPE_PAC);
  EXPECT_EQ(c.element.wFlags, APE_FLAG_NO_DATA);
  EXPECT_EQ(std::vector<uint8_t>(c.data.begin(), c.data.begin() + 3), (std::vector<uint8_t>{0, 0, 0}));
}

class RingTriggerTest : public DecoderTest {};

TEST_F(RingTriggerTest, HandOverAndPostTriggerCount) {
  g_Parameters.TriggerSettings.TriggerActive = 1;
  g_Parameters.TriggerSettings.TriggerTarget = 1;
  g_Parameters.TriggerSettings.PostTrigger = 100;
  g_Parameters.TriggerSettings.MultiTrigger = 0;
  ring.AllocatePreTrigger(10);
  run.apeRing = &ring;
  for (int i = 0; i < 4; ++i) {
    S_APE_ELEMENT e = Elem(APE_TYPE_ITT, static_cast<uint8_t>(i));
    StoreProtocolElement(run, e);
    EXPECT_EQ(e.Type, 0);
  }
  EXPECT_EQ(ring.Count(), 0u);
  run.trigger.Occur();
  S_APE_ELEMENT trig = Elem(APE_TYPE_FBE, 99);
  StoreProtocolElement(run, trig);
  ASSERT_EQ(ring.Count(), 5u);  // exactly the 4 kept, oldest first, then the trigger
  for (uint32_t i = 0; i < 5; ++i) {
    ApeSlotCopy c;
    ASSERT_TRUE(ring.ReadSlot(i, c));
    EXPECT_EQ(c.element.Sid, i < 4 ? i : 99);
  }
  EXPECT_EQ(run.trigger.State(), 2u);
  for (int i = 2; i <= 100; ++i) {
    S_APE_ELEMENT e = Elem(APE_TYPE_ITT);
    StoreProtocolElement(run, e);
  }
  EXPECT_EQ(run.trigger.State(), 2u);
  S_APE_ELEMENT last = Elem(APE_TYPE_ITT, 42);
  StoreProtocolElement(run, last);
  ApeSlotCopy c;
  ASSERT_TRUE(ring.ReadSlot(ring.WriteIndex() - 1, c));
  EXPECT_EQ(c.element.Sid, 42);
  EXPECT_EQ(c.element.wFlags, APE_FLAG_POST_TRIGGER_END);
  EXPECT_EQ(run.trigger.State(), 0u);
  EXPECT_EQ(g_bApeRecording.load(), 0u);
}

TEST_F(RingTriggerTest, NoPreTriggerBufferKeepsNothing) {
  g_Parameters.TriggerSettings.TriggerActive = 1;
  g_Parameters.TriggerSettings.TriggerTarget = 1;
  run.apeRing = &ring;
  S_APE_ELEMENT e = Elem(APE_TYPE_ITT);
  StoreProtocolElement(run, e);
  run.trigger.Occur();
  S_APE_ELEMENT t = Elem(APE_TYPE_ITT, 5);
  StoreProtocolElement(run, t);
  EXPECT_EQ(ring.Count(), 1u);
}

// Ten million stores; sanitizer builds run a tenth of them (they are some
// twenty times slower). VX_RING_STORES sets the count.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint64_t kRingStores = 1'000'000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr uint64_t kRingStores = 1'000'000;
#else
constexpr uint64_t kRingStores = 10'000'000;
#endif
#else
constexpr uint64_t kRingStores = 10'000'000;
#endif

uint64_t RingStores() {
  const char* env = std::getenv("VX_RING_STORES");
  const uint64_t n = env ? std::strtoull(env, nullptr, 10) : 0;
  return n > 0 ? n : kRingStores;
}

TEST(ApeRing, ReaderNeverSeesTornSlotsDuringStores) {
  ApeRing ring(64);
  std::atomic<bool> done{false};
  std::atomic<uint64_t> bad{0}, reads{0};
  std::thread reader([&] {
    ApeSlotCopy c;
    while (!done.load(std::memory_order_relaxed)) {
      const uint32_t w = ring.WriteIndex();
      if (w >= ring.Capacity()) ++bad;
      for (uint32_t i = 0; i < ring.Capacity(); ++i) {
        if (!ring.ReadSlot(i, c)) continue;
        ++reads;
        // Every field and data byte carries the low byte of the serial.
        const uint8_t tag = static_cast<uint8_t>(c.serial);
        if (c.element.Sid != tag || c.element.Did != tag) ++bad;
        if (c.element.Type == APE_TYPE_PAC)
          for (uint16_t k = 0; k < c.element.Length; ++k) if (c.data[k] != tag) { ++bad; break; }
      }
    }
  });
  uint8_t data[kPacDataBufferSize];
  const uint64_t stores = RingStores();
  for (uint64_t s = 1; s <= stores; ++s) {
    const uint8_t tag = static_cast<uint8_t>(s);
    S_APE_ELEMENT e = Elem(s % 4 == 0 ? APE_TYPE_PAC : APE_TYPE_ACK, tag);
    e.Did = tag;
    e.Length = static_cast<uint16_t>(s % 64);
    if (e.Type == APE_TYPE_PAC) std::fill(data, data + e.Length, tag);
    ring.Store(e, data, true);
  }
  done = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0u);
  EXPECT_GT(reads.load(), 0u);
  EXPECT_EQ(ring.LastSerial(), stores);
}

}  // namespace
}  // namespace vx::test
