/*
 * Checks that an ApeRing survives being saved to bytes and loaded back, and that damaged input
 * ends a load with a stated reason. Save collects what the writer emits, while MemoryReader hands
 * bytes back in small pieces, so a load has to assemble each record from several reads. A record
 * is a 32-byte header, followed for a PAC by Length bytes of data. FileBuilder goes through the
 * same append function as the writer and then damages the result. The golden test is the one that
 * pins the layout itself, because a round trip cannot see an error made alike on both sides.
 */
#include "decode/ape_trace_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "decode/ape_ring.h"

namespace vx {
namespace {

S_APE_ELEMENT Make(uint16_t type, uint8_t sid, uint8_t did, uint64_t time) {
  S_APE_ELEMENT e;
  e.Type = type;
  e.Sid = sid;
  e.Did = did;
  e.SetTime(time);
  return e;
}

S_APE_ELEMENT Pac(uint8_t sid, uint8_t did, uint16_t length, uint16_t stored, uint64_t time) {
  S_APE_ELEMENT e = Make(APE_TYPE_PAC, sid, did, time);
  e.Length = length;
  e.Stored = stored;
  return e;
}

// A reader over bytes in memory, delivering at most `piece` bytes a call
// (a file read may deliver less than asked).
ApeTraceReader MemoryReader(const std::vector<uint8_t>& bytes, std::size_t piece = 1 << 20, int64_t failAt = -1) {
  // The position is shared so that it outlives this function and stays common to copies of the
  // lambda. The bytes are captured by reference, so the vector must outlive the reader.
  auto pos = std::make_shared<std::size_t>(0);
  return ApeTraceReader([&bytes, pos, piece, failAt](std::span<uint8_t> buf) -> std::ptrdiff_t {
    // The failure point is checked only before a read, so a piece that starts below failAt may
    // still run past it.
    if (failAt >= 0 && *pos >= static_cast<std::size_t>(failAt)) return -1;
    // At the end of the bytes this gives 0, which the loader takes as end of file, unlike the -1
    // of a failure.
    const std::size_t n = std::min({buf.size(), bytes.size() - *pos, piece});
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0) std::memcpy(buf.data(), bytes.data() + *pos, n);
    *pos += n;
    return static_cast<std::ptrdiff_t>(n);
  });
}

std::vector<uint8_t> Save(const ApeRing& ring) {
  std::vector<uint8_t> file;
  EXPECT_TRUE(SaveApeTrace(ring, [&](std::span<const uint8_t> b) {
    file.insert(file.end(), b.begin(), b.end());
    return true;
  }));
  return file;
}

TEST(ApeTraceFile, GoldenBytesOfAPacWithItsDataAndAnAck) {
  ApeRing ring(8);
  // Eight different time bytes make any swap of byte order or of the two time halves visible.
  S_APE_ELEMENT pac = Pac(0x12, 0x34, 5, 3, 0x0102030405060708ull);
  pac.wFlags = APE_FLAG_INCOMPLETE;
  pac.Crc = 0xBEEF;
  pac.Tries = 2;
  const uint8_t data[5] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5};
  // Stored is 3 but Length is 5, and all five bytes are expected in the file: Length alone decides
  // how much data follows the header.
  ring.Store(pac, data, true);
  ring.Store(Make(APE_TYPE_ACK, 0x34, 0, 0x0102030405060709ull), nullptr, true);

  const std::vector<uint8_t> golden = {
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // time low, high
      0x01, 0x00, 0x08, 0x00,                          // PAC, incomplete
      0x12, 0x34, 0x05, 0x00, 0x03, 0x00,              // sid, did, length 5, stored 3
      0xEF, 0xBE, 0x02, 0x00, 0x00, 0x00,              // crc, tries, reserved
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // data reference, reserved
      0xA1, 0xB2, 0xC3, 0xD4, 0xE5,                    // Length bytes of data
      0x09, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // the ACK: no data after it
      0x02, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Save(ring), golden);
}

TEST(ApeTraceFile, EveryPacGetsLengthBytesZerosWhereDataIsMissing) {
  std::vector<uint8_t> out;
  S_APE_ELEMENT e = Pac(1, 2, 6, 6, 0);
  const uint8_t data[3] = {7, 8, 9};
  AppendApeTraceElement(e, data, out);  // fewer bytes than Length at hand
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 32, out.end()), (std::vector<uint8_t>{7, 8, 9, 0, 0, 0}));
  out.clear();
  // With the flag set, the three bytes at hand must be ignored: six zeros are written, so the
  // record keeps its size.
  e.wFlags = APE_FLAG_NO_DATA;
  AppendApeTraceElement(e, data, out);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 32, out.end()), std::vector<uint8_t>(6, 0));
  // A packet longer than the buffer (an incomplete header of up to 512)
  // keeps the reader in step too.
  out.clear();
  AppendApeTraceElement(Pac(1, 2, 512, 0, 0), {}, out);
  EXPECT_EQ(out.size(), 32u + 512u);
}

// Eight elements go into five slots, so those with i = 3 to 7 remain: PAC, EXTIN, FBE, PAC, RECON.
// The load must put them in slots 0 to 4, oldest first, in a larger ring that does not wrap.
TEST(ApeTraceFile, SaveLoadRoundTripOfAWrappedRing) {
  ApeRing ring(5);
  std::array<uint8_t, kPacDataBufferSize> data{};
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const uint16_t types[] = {APE_TYPE_ITT, APE_TYPE_PAC, APE_TYPE_ACK, APE_TYPE_PAC, APE_TYPE_EXTIN,
                            APE_TYPE_FBE, APE_TYPE_PAC, APE_TYPE_RECON};
  for (std::size_t i = 0; i < std::size(types); ++i) {
    S_APE_ELEMENT e = Make(types[i], static_cast<uint8_t>(i + 1), 9, 1000 + i);
    if (types[i] == APE_TYPE_PAC) {
      // Of the PACs that survive, i = 3 has Length 23 and i = 6 has 508, the most a slot keeps.
      // Stored is two less, so a mix-up of the two fields shows.
      e.Length = static_cast<uint16_t>(i == 6 ? 508 : 20 + i);
      e.Stored = static_cast<uint16_t>(e.Length - 2);
      e.Crc = static_cast<uint16_t>(0x1111 * i);
    }
    ring.Store(e, data.data(), true);
  }
  ASSERT_TRUE(ring.Wrapped());
  const std::vector<uint8_t> file = Save(ring);

  ApeRing back(10);
  back.Store(Make(APE_TYPE_NAK, 1, 1, 1), nullptr, true);  // replaced by the load
  // Pieces of 7 bytes do not line up with the 32-byte header, so headers and data both arrive
  // split.
  ApeTraceReader reader = MemoryReader(file, 7);
  const ApeTraceLoadResult r = LoadApeTrace(back, reader, 2);
  EXPECT_EQ(r.end, ApeTraceEnd::kEndOfFile);
  EXPECT_EQ(r.loaded, 5u);
  EXPECT_EQ(r.types, APE_TYPE_PAC | APE_TYPE_EXTIN | APE_TYPE_FBE | APE_TYPE_RECON);
  EXPECT_EQ(back.Count(), 5u);
  EXPECT_EQ(back.OldestIndex(), 0u);
  EXPECT_EQ(back.WriteIndex(), 5u);
  EXPECT_FALSE(back.Wrapped());
  for (uint32_t i = 0; i < 5; ++i) {
    ApeSlotCopy a, b;
    // The wrapped ring starts at its oldest slot and runs past the end of the array, hence the
    // modulo; the loaded ring starts at 0.
    ASSERT_TRUE(ring.ReadSlot((ring.OldestIndex() + i) % 5, a));
    ASSERT_TRUE(back.ReadSlot(i, b));
    EXPECT_EQ(b.element.Time(), a.element.Time());
    EXPECT_EQ(b.element.Type, a.element.Type);
    EXPECT_EQ(b.element.Sid, a.element.Sid);
    EXPECT_EQ(b.element.Length, a.element.Length);
    EXPECT_EQ(b.element.Stored, a.element.Stored);
    EXPECT_EQ(b.element.Crc, a.element.Crc);
    EXPECT_EQ(b.element.wFlags, a.element.wFlags);
    if (a.element.Type == APE_TYPE_PAC) {
      EXPECT_EQ(b.data, a.data);
    }
  }
  // Saving the loaded ring must give the same bytes, which also covers header fields not compared
  // above.
  EXPECT_EQ(Save(back), file);
}

// Builds files record by record.
struct FileBuilder {
  std::vector<uint8_t> bytes;
  FileBuilder& Add(const S_APE_ELEMENT& e, uint8_t fill = 0x5A) {
    // At most 508 bytes are filled and the append pads with zeros up to Length. A Length of 0xFFFF
    // gives 508 fill bytes and 65027 zeros.
    std::vector<uint8_t> data(std::min<std::size_t>(e.Length, 508), fill);
    AppendApeTraceElement(e, data, bytes);
    return *this;
  }
  FileBuilder& Raw(std::vector<uint8_t> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  // n must not exceed the bytes built so far, as the unsigned subtraction would wrap to a huge
  // size.
  FileBuilder& Cut(std::size_t n) {
    bytes.resize(bytes.size() - n);
    return *this;
  }
};

struct HostileCase {
  std::string name;
  std::vector<uint8_t> file;
  uint32_t capacity;
  ApeTraceEnd end;
  uint32_t loaded;
  bool lastWithoutData;  // the last element loaded carries the no-data flag
};

std::vector<HostileCase> HostileCases() {
  const S_APE_ELEMENT ack = Make(APE_TYPE_ACK, 1, 2, 10);
  S_APE_ELEMENT badType = ack;
  // 0x03 is the PAC and ACK bits together; an element must have exactly one type.
  badType.Type = 0x03;
  S_APE_ELEMENT highType = ack;
  // A single bit, but not one of the known types, so counting bits is not enough to accept it.
  highType.Type = 0x100;
  S_APE_ELEMENT zeroType = ack;
  zeroType.Type = 0;
  S_APE_ELEMENT huge = Pac(1, 2, 0xFFFF, 0xFFFF, 11);
  std::vector<HostileCase> cases;
  cases.push_back({"empty", {}, 4, ApeTraceEnd::kEndOfFile, 0, false});
  cases.push_back({"short first record", FileBuilder().Raw(std::vector<uint8_t>(31, 0x01)).bytes, 4,
                   ApeTraceEnd::kShortRecord, 0, false});
  // Two records of 32 bytes less 5 leave one whole record and 27 bytes of the next.
  cases.push_back({"short last record", FileBuilder().Add(ack).Add(ack).Cut(5).bytes, 4, ApeTraceEnd::kShortRecord,
                   1, false});
  // 60 of the 100 data bytes remain. The PAC still counts as loaded, but with the no-data flag
  // instead of partial data.
  cases.push_back({"data cut short", FileBuilder().Add(ack).Add(Pac(3, 4, 100, 100, 12)).Cut(40).bytes, 4,
                   ApeTraceEnd::kDataCutShort, 2, true});
  cases.push_back({"data missing entirely", FileBuilder().Add(Pac(3, 4, 100, 100, 12)).Cut(100).bytes, 4,
                   ApeTraceEnd::kDataCutShort, 1, true});
  // The good ACK after the bad record is not loaded: once a type is wrong, the place of the next
  // record cannot be relied on.
  cases.push_back({"impossible type 3", FileBuilder().Add(ack).Add(badType).Add(ack).bytes, 4,
                   ApeTraceEnd::kImpossibleType, 1, false});
  cases.push_back({"impossible type 0x100", FileBuilder().Add(highType).bytes, 4, ApeTraceEnd::kImpossibleType, 0,
                   false});
  cases.push_back({"type 0", FileBuilder().Add(ack).Add(zeroType).bytes, 4, ApeTraceEnd::kImpossibleType, 1, false});
  // 600 data bytes remain, more than the 508 a slot holds, yet the record is still cut short and
  // loses its data.
  cases.push_back({"huge length, file ends", FileBuilder().Add(ack).Add(huge).Cut(0xFFFF - 600).bytes, 4,
                   ApeTraceEnd::kDataCutShort, 2, true});
  // The loader must skip the 65027 bytes it cannot keep, or it would read the ACK's header from
  // the wrong place.
  cases.push_back({"huge length, all there", FileBuilder().Add(huge).Add(ack).bytes, 4, ApeTraceEnd::kEndOfFile, 2,
                   false});
  cases.push_back({"more than the ring holds", FileBuilder().Add(ack).Add(ack).Add(ack).Add(ack).bytes, 3,
                   ApeTraceEnd::kCapacity, 3, false});
  // A full ring alone is not kCapacity; that end needs a further record in the file.
  cases.push_back({"exactly the ring's size", FileBuilder().Add(ack).Add(ack).Add(ack).bytes, 3,
                   ApeTraceEnd::kEndOfFile, 3, false});
  return cases;
}

TEST(ApeTraceFile, HostileFilesLoadWhatIsSoundAndSayWhy) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    ApeRing ring(c.capacity);
    ApeTraceReader reader = MemoryReader(c.file, 13);
    const ApeTraceLoadResult r = LoadApeTrace(ring, reader, 2);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.loaded, c.loaded);
    EXPECT_EQ(ring.Count(), c.loaded);
    EXPECT_FALSE(ring.Wrapped());
    for (uint32_t i = 0; i < r.loaded; ++i) {
      ApeSlotCopy s;
      ASSERT_TRUE(ring.ReadSlot(i, s));
      EXPECT_TRUE(IsSingleApeType(s.element.Type));
      EXPECT_LE(s.element.Length, kPacDataBufferSize);
      EXPECT_LE(s.element.Stored, s.element.Length);
      const bool last = i + 1 == r.loaded;
      // Missing data ends the load, so only the last element can carry the flag.
      EXPECT_EQ((s.element.wFlags & APE_FLAG_NO_DATA) != 0, last && c.lastWithoutData);
      if (s.element.wFlags & APE_FLAG_NO_DATA) {
        EXPECT_EQ(s.data, decltype(s.data){});  // zeros
      } else if (s.element.Type == APE_TYPE_PAC) {
        // The only PAC here that keeps its data is the overlong one, so its last slot byte, 507,
        // must be filled too.
        EXPECT_EQ(s.data[0], 0x5A);
        EXPECT_EQ(s.data[507], 0x5A);
      }
    }
  }
}

TEST(ApeTraceFile, AnOverlongPacIsKeptAndSavedWithAtMost508Bytes) {
  const std::vector<uint8_t> file = FileBuilder().Add(Pac(1, 2, 0xFFFF, 0xFFFF, 11)).Add(Make(APE_TYPE_ACK, 1, 2, 12)).bytes;
  ApeRing ring(4);
  ApeTraceReader reader = MemoryReader(file);
  ASSERT_EQ(LoadApeTrace(ring, reader).loaded, 2u);
  ApeSlotCopy s;
  ASSERT_TRUE(ring.ReadSlot(0, s));
  EXPECT_EQ(s.element.Length, 508);
  EXPECT_EQ(s.element.Stored, 508);
  // Length was cut to 508 on loading, so the save is 2 * 32 + 508 = 572 bytes, and not the size of
  // the file read.
  EXPECT_EQ(Save(ring).size(), 2 * kApeRecordSize + 508);
}

TEST(ApeTraceFile, AFileThatGoesWrongBeforeItsFirstElementLeavesTheRingAlone) {
  const S_APE_ELEMENT ack = Make(APE_TYPE_ACK, 1, 2, 10);
  S_APE_ELEMENT bad = ack;
  bad.Type = 0x0300;
  // A wrong type, a record one byte short, and 32 characters of text. The text is long enough for
  // a header, but its type bytes 'y' and 'p' read as 0x7079, which is no single type.
  const std::vector<std::vector<uint8_t>> files = {
      FileBuilder().Add(bad).Add(ack).bytes, FileBuilder().Add(ack).Cut(1).bytes,
      std::vector<uint8_t>{'N', 'u', 'm', 'b', 'e', 'r', ';', 'T', 'y', 'p', 'e', ';', 'T', 'i', 'm', 'e',
                           's', 't', 'a', 'm', 'p', ';', 'T', 'i', 'm', 'e', 'd', 'i', 'f', 'f', ';', 'S'}};
  for (const auto& file : files) {
    ApeRing ring(4);
    ring.Store(Make(APE_TYPE_ITT, 3, 4, 5), nullptr, true);
    ApeTraceReader reader = MemoryReader(file);
    const ApeTraceLoadResult r = LoadApeTrace(ring, reader);
    EXPECT_TRUE(r.unchanged);
    EXPECT_NE(r.end, ApeTraceEnd::kEndOfFile);
    EXPECT_EQ(ring.Count(), 1u);
    ApeSlotCopy s;
    EXPECT_TRUE(ring.ReadSlot(0, s));
  }
  // An empty file is the trace of an empty ring.
  ApeRing ring(4);
  // This element must be gone after the load: an empty file replaces the ring's content, where a
  // faulty one leaves it.
  ring.Store(Make(APE_TYPE_ITT, 3, 4, 5), nullptr, true);
  const std::vector<uint8_t> empty;
  ApeTraceReader reader = MemoryReader(empty);
  const ApeTraceLoadResult r = LoadApeTrace(ring, reader);
  EXPECT_FALSE(r.unchanged);
  EXPECT_EQ(ring.Count(), 0u);
}

TEST(ApeTraceFile, AReadErrorEndsTheLoadWithTheElementsBeforeIt) {
  const std::vector<uint8_t> file =
      FileBuilder().Add(Make(APE_TYPE_ITT, 1, 2, 1)).Add(Make(APE_TYPE_ITT, 2, 3, 2)).Add(Pac(1, 2, 50, 50, 3)).bytes;
  ApeRing ring(10);
  // The two ITT records take 64 bytes and the PAC header 32, so reading fails 8 bytes into the
  // data. Unlike a PAC cut short by the end of the file, this one is not loaded at all.
  ApeTraceReader reader = MemoryReader(file, 8, 64 + 40);  // fails inside the PAC's data
  const ApeTraceLoadResult r = LoadApeTrace(ring, reader);
  EXPECT_EQ(r.end, ApeTraceEnd::kReadError);
  EXPECT_EQ(r.loaded, 2u);
}

TEST(ApeTraceFile, APacWhoseDataCannotBeKeptIsLoadedWithTheNoDataFlag) {
  ApeRing ring(4);
  // Each allocation of packet data fails from here on, so the ring can keep the element but not
  // its bytes.
  ring.SetAllocator([](std::size_t) -> uint8_t* { return nullptr; });
  const std::vector<uint8_t> file = FileBuilder().Add(Pac(1, 2, 30, 30, 1)).Add(Make(APE_TYPE_ACK, 2, 1, 2)).bytes;
  ApeTraceReader reader = MemoryReader(file);
  const ApeTraceLoadResult r = LoadApeTrace(ring, reader);
  // Failing to keep the data does not end the load; the 30 bytes are still consumed and the ACK
  // after them is found.
  EXPECT_EQ(r.end, ApeTraceEnd::kEndOfFile);
  ASSERT_EQ(r.loaded, 2u);
  ApeSlotCopy s;
  ASSERT_TRUE(ring.ReadSlot(0, s));
  EXPECT_TRUE(s.element.wFlags & APE_FLAG_NO_DATA);
  EXPECT_EQ(s.data, decltype(s.data){});
}

TEST(ApeTraceFile, AWriteFailureIsReported) {
  ApeRing ring(4);
  ring.Store(Make(APE_TYPE_ACK, 1, 2, 3), nullptr, true);
  EXPECT_FALSE(SaveApeTrace(ring, [](std::span<const uint8_t>) { return false; }));
  // Starts at a value the save cannot give, so the 0 below proves that the count was written.
  uint32_t count = 99;
  ApeRing empty(4);
  std::size_t bytes = 0;
  EXPECT_TRUE(SaveApeTrace(empty, [&](std::span<const uint8_t> b) { bytes += b.size(); return true; }, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(bytes, 0u);
}

}  // namespace
}  // namespace vx
