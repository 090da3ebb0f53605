// The protocol trace file: writing the ring's elements, reading them back.
#include "decode/ape_trace_file.h"

#include <algorithm>

#include "core/parameters.h"
#include "decode/ape_ring.h"

namespace vx {

namespace {

// Saving walks the ring from its oldest element and hands the caller's write function whole
// records, gathered into pieces of at least 64 KiB except the last. Loading runs the other way:
// the reader takes one element at a time from the caller's read function, and LoadApeTrace stores
// them in the ring chunk by chunk. Both sides rely on one layout: a fixed-size record, followed
// for a packet by exactly Length data bytes.
constexpr std::size_t kWritePiece = 64 * 1024;

bool HasData(const S_APE_ELEMENT& e) { return (e.wFlags & APE_FLAG_NO_DATA) == 0; }

}  // namespace

// A packet's missing bytes are written as zeros, because the reader finds the next record by
// Length alone. With Length 100 and 60 bytes given, 60 are copied and 40 zeros follow.
void AppendApeTraceElement(const S_APE_ELEMENT& e, std::span<const uint8_t> data, std::vector<uint8_t>& out) {
  const std::size_t at = out.size();
  out.resize(at + kApeRecordSize);
  WriteApeRecord(e, std::span<uint8_t, kApeRecordSize>(out.data() + at, kApeRecordSize));
  if (e.Type != APE_TYPE_PAC) return;
  const std::size_t have = HasData(e) ? std::min<std::size_t>(data.size(), e.Length) : 0;
  out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(have));
  out.resize(out.size() + (e.Length - have), 0);
}

bool SaveApeTrace(const ApeRing& ring, const ApeTraceWriteFn& write, uint32_t* count) {
  std::vector<uint8_t> piece;
  // Room for a piece just under the limit plus one more record with the longest 16-bit Length, so
  // appending never reallocates.
  piece.reserve(kWritePiece + kApeRecordSize + 0x10000);
  uint32_t written = 0;
  const uint32_t n = ring.Count(), cap = ring.Capacity();
  uint32_t index = ring.OldestIndex();
  ApeSlotCopy slot;
  for (uint32_t i = 0; i < n; ++i, index = index + 1 == cap ? 0 : index + 1) {
    // A slot that cannot be read is skipped, so the count reported can be lower than the ring's.
    if (!ring.ReadSlot(index, slot)) continue;
    const std::size_t kept = std::min<std::size_t>(slot.element.Length, kPacDataBufferSize);
    AppendApeTraceElement(slot.element, std::span(slot.data.data(), kept), piece);
    ++written;
    if (piece.size() >= kWritePiece) {
      if (!write(piece)) return false;
      piece.clear();
    }
  }
  if (!piece.empty() && !write(piece)) return false;
  if (count) *count = written;
  return true;
}

// Repeats short reads until the buffer is full or the file ends, so a result below the buffer size
// means end of file. On an error the offset stays where this call began.
std::ptrdiff_t ApeTraceReader::ReadFully(std::span<uint8_t> buf) {
  std::size_t got = 0;
  while (got < buf.size()) {
    const std::ptrdiff_t n = read_(buf.subspan(got));
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(std::min<std::ptrdiff_t>(n, static_cast<std::ptrdiff_t>(buf.size() - got)));
  }
  offset_ += static_cast<int64_t>(got);
  return static_cast<std::ptrdiff_t>(got);
}

bool ApeTraceReader::Next(Item& item) {
  std::array<uint8_t, kApeRecordSize> record;
  const std::ptrdiff_t got = ReadFully(record);
  if (got < 0) {
    end_ = ApeTraceEnd::kReadError;
    return false;
  }
  if (got == 0) {
    end_ = ApeTraceEnd::kEndOfFile;
    return false;
  }
  if (static_cast<std::size_t>(got) < kApeRecordSize) {
    end_ = ApeTraceEnd::kShortRecord;
    return false;
  }
  item.element = ReadApeRecord(record);
  item.data.fill(0);
  const S_APE_ELEMENT& e = item.element;
  if (!IsSingleApeType(e.Type)) {
    end_ = ApeTraceEnd::kImpossibleType;
    return false;
  }
  if (e.Type != APE_TYPE_PAC) return true;

  // The kept bytes, then the rest of a longer packet read and dropped.
  const std::size_t kept = std::min<std::size_t>(e.Length, kPacDataBufferSize);
  std::ptrdiff_t n = ReadFully(std::span(item.data.data(), kept));
  std::size_t total = n < 0 ? 0 : static_cast<std::size_t>(n);
  // The excess must be consumed to reach the next record: 300 bytes beyond the buffer go as 256,
  // then 44.
  if (n >= 0 && total == kept && e.Length > kept) {
    std::array<uint8_t, 256> drop;
    for (std::size_t left = e.Length - kept; left > 0 && n >= 0;) {
      const std::size_t want = std::min(left, drop.size());
      n = ReadFully(std::span(drop.data(), want));
      if (n < 0) break;
      total += static_cast<std::size_t>(n);
      if (static_cast<std::size_t>(n) < want) break;
      left -= want;
    }
  }
  if (n < 0) {
    end_ = ApeTraceEnd::kReadError;
    return false;
  }
  // Taken before Length is reduced below, since e refers to the same element.
  const bool cut = total < e.Length;
  // The element is what the ring keeps of it: no packet is longer than 508
  // bytes, and no more bytes than that were captured.
  item.element.Length = static_cast<uint16_t>(kept);
  item.element.Stored = std::min(item.element.Stored, item.element.Length);
  if (cut) {
    item.element.wFlags |= APE_FLAG_NO_DATA;
    item.data.fill(0);
    end_ = ApeTraceEnd::kDataCutShort;
    return false;
  }
  // The file holds filler for such a packet; it was read only to keep the position.
  if (!HasData(e)) item.data.fill(0);
  return true;
}

ApeTraceLoadResult LoadApeTrace(ApeRing& ring, ApeTraceReader& reader, std::size_t chunkSize) {
  ApeTraceLoadResult result;
  const uint32_t capacity = ring.Capacity();
  std::vector<ApeTraceReader::Item> chunk(std::max<std::size_t>(chunkSize, 1));
  bool first = true, more = true;
  while (more) {
    // Read outside the lock; store the chunk inside it.
    std::size_t n = 0;
    // Never reads past the capacity: with 1000 slots and chunks of 256, the fourth chunk takes
    // 232.
    while (n < chunk.size() && result.loaded + n < capacity) {
      if (!reader.Next(chunk[n])) {
        more = false;
        // Next returned false but left a usable element without data, so it is stored too.
        if (reader.End() == ApeTraceEnd::kDataCutShort) ++n;
        break;
      }
      ++n;
    }
    // Not a single element before the file went wrong (another kind of
    // file, most likely): the ring keeps what it holds.
    if (first && n == 0 && !more && reader.End() != ApeTraceEnd::kEndOfFile) {
      result.unchanged = true;
      result.end = reader.End();
      result.offset = reader.Offset();
      return result;
    }
    {
      ParamsWriteLock lock;
      // Cleared only once the first chunk is read; an empty file therefore empties the ring.
      if (first) ring.Clear();
      first = false;
      for (std::size_t i = 0; i < n; ++i) {
        const ApeTraceReader::Item& item = chunk[i];
        const bool data = item.element.Type == APE_TYPE_PAC && HasData(item.element);
        if (!ring.Store(item.element, data ? item.data.data() : nullptr, false)) break;
        ++result.loaded;
        result.types |= item.element.Type;
      }
    }
    if (more && result.loaded >= capacity) {
      // The rest of the file is ignored; it is only told whether there is a rest.
      result.offset = reader.Offset();
      ApeTraceReader::Item extra;
      // Anything but a clean end of file counts as a rest, even a damaged record. The offset was
      // taken before this probe.
      const bool rest = reader.Next(extra) || reader.End() != ApeTraceEnd::kEndOfFile;
      result.end = rest ? ApeTraceEnd::kCapacity : ApeTraceEnd::kEndOfFile;
      return result;
    }
  }
  result.end = reader.End();
  result.offset = reader.Offset();
  return result;
}

}  // namespace vx
