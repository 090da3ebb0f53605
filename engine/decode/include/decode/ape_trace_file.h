// The protocol trace file (".qpt"): the protocol monitor's elements, oldest
// first, with no header and no trailer. Each element is its 32-byte record
// (WriteApeRecord), and a PAC record is followed by Length data bytes, of
// which the first Stored are meaningful. The element count follows from the
// file's length.
//
// Writing: every PAC gets Length bytes after its record, zeros where its data
// is missing, so that a reader stays in step.
//
// Reading trusts nothing in the file: a record whose type is not one of the
// eight type bits ends the load; a file that ends inside a record, or inside
// a PAC's data, ends it too (the PAC cut short is kept without data, with the
// no-data flag). At most 508 bytes of a packet are kept; the rest of a
// longer one is read and dropped.
//
// Threads: the loader stores into the ring as its writer, chunk by chunk
// under ParamsMutex (the data fetch thread stores only inside that section),
// so a running capture waits at most for one chunk. File reads happen outside
// the lock. The caller keeps the protocol monitor from recording meanwhile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "decode/ape_element.h"

namespace vx {

class ApeRing;

// The bytes of one element in a trace file: its record and, for a PAC,
// Length data bytes from data (zeros beyond data, and all zeros when the
// element carries the no-data flag).
void AppendApeTraceElement(const S_APE_ELEMENT& e, std::span<const uint8_t> data, std::vector<uint8_t>& out);

// Writes the ring's elements from the oldest on through write, in pieces of
// about 64 KiB. False as soon as write fails. Slots that cannot be read are
// left out. count receives the elements written.
using ApeTraceWriteFn = std::function<bool(std::span<const uint8_t>)>;
bool SaveApeTrace(const ApeRing& ring, const ApeTraceWriteFn& write, uint32_t* count = nullptr);

// How reading a trace file ended.
enum class ApeTraceEnd {
  kEndOfFile,      // at a record boundary
  kCapacity,       // the ring is full; the rest of the file is ignored
  kShortRecord,    // the file ends inside a record
  kDataCutShort,   // the file ends inside a PAC's data (that PAC is kept without data)
  kImpossibleType, // a record whose type is no single type bit
  kReadError,      // the file could not be read
};

// Reads elements from a byte source. read fills as much of its buffer as it
// can and returns the bytes delivered (0 at the end of the file), or -1 on
// an error.
class ApeTraceReader {
 public:
  using ReadFn = std::function<std::ptrdiff_t(std::span<uint8_t>)>;
  explicit ApeTraceReader(ReadFn read) : read_(std::move(read)) {}

  struct Item {
    S_APE_ELEMENT element;  // Data null
    std::array<uint8_t, kPacDataBufferSize> data{};  // a PAC's first bytes, zero-padded
  };
  // True with the next element in item. False at the end: End() says why,
  // and after kDataCutShort item holds the PAC cut short (no-data flag set,
  // data zeros), which belongs to the file's elements.
  bool Next(Item& item);
  ApeTraceEnd End() const { return end_; }
  int64_t Offset() const { return offset_; }  // bytes consumed

 private:
  // Fills buf from the source; the bytes delivered, -1 on an error.
  std::ptrdiff_t ReadFully(std::span<uint8_t> buf);

  ReadFn read_;
  ApeTraceEnd end_ = ApeTraceEnd::kEndOfFile;
  int64_t offset_ = 0;
};

struct ApeTraceLoadResult {
  uint32_t loaded = 0;     // elements now in the ring
  uint16_t types = 0;      // the type bits among them
  ApeTraceEnd end = ApeTraceEnd::kEndOfFile;
  int64_t offset = 0;      // bytes of the file consumed
  bool unchanged = false;  // the file went wrong before its first element: the ring was left alone
};

// Replaces the ring's contents by the file's elements, from slot 0, without
// wrapping: the ring is cleared, then elements are stored in chunks of
// chunkSize under ParamsMutex. The ring never stores more than its capacity.
// A file that goes wrong before its first element leaves the ring as it was
// (an empty file is an empty trace: it empties the ring).
ApeTraceLoadResult LoadApeTrace(ApeRing& ring, ApeTraceReader& reader, std::size_t chunkSize = 4096);

}  // namespace vx
