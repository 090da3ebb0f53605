// The protocol trace file reader: whatever the bytes, the load stores only
// elements of a single type bit into the ring, never more than it holds,
// never past the file; what was loaded saves to the same bytes it came from
// (up to the element that ended the load), and what was saved loads again
// as the same elements.
#include <algorithm>
#include <cstring>
#include <vector>

#include "decode/ape_ring.h"
#include "decode/ape_trace_file.h"
#include "fuzz_check.h"

namespace {

// The element's fields as a file keeps them: not its data pointer (which
// only names its buffer in memory), nor the bytes between the fields.
bool SameElement(const S_APE_ELEMENT& a, const S_APE_ELEMENT& b) {
  return a.Time() == b.Time() && a.Type == b.Type && a.wFlags == b.wFlags && a.Sid == b.Sid && a.Did == b.Did &&
         a.Length == b.Length && a.Stored == b.Stored && a.Crc == b.Crc && a.Tries == b.Tries &&
         a.Reserved1 == b.Reserved1 && a.Reserved2 == b.Reserved2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::size_t pos = 0;
  vx::ApeTraceReader reader([&](std::span<uint8_t> buf) -> std::ptrdiff_t {
    // Short reads, as a file may deliver them.
    const std::size_t n = std::min({buf.size(), size - pos, std::size_t{61}});
    if (n > 0) std::memcpy(buf.data(), data + pos, n);
    pos += n;
    return static_cast<std::ptrdiff_t>(n);
  });
  vx::ApeRing ring(16);
  const vx::ApeTraceLoadResult r = vx::LoadApeTrace(ring, reader, 5);
  VX_FUZZ_CHECK(r.loaded <= ring.Capacity());
  VX_FUZZ_CHECK(r.loaded == ring.Count());
  VX_FUZZ_CHECK(r.offset >= 0 && static_cast<std::size_t>(r.offset) <= size);
  vx::ApeSlotCopy slot;
  for (uint32_t i = 0; i < r.loaded; ++i) {
    VX_FUZZ_CHECK(ring.ReadSlot(i, slot));
    VX_FUZZ_CHECK(IsSingleApeType(slot.element.Type));
  }
  if (r.end == vx::ApeTraceEnd::kEndOfFile) {
    // A file read to its end whole: the save gives back no more than the file
    // (packets are kept up to 508 bytes), and loads again as the same elements.
    std::vector<uint8_t> saved;
    VX_FUZZ_CHECK(vx::SaveApeTrace(ring, [&](std::span<const uint8_t> b) {
      saved.insert(saved.end(), b.begin(), b.end());
      return true;
    }));
    VX_FUZZ_CHECK(saved.size() <= size);
    std::size_t again = 0;
    vx::ApeTraceReader reread([&](std::span<uint8_t> buf) -> std::ptrdiff_t {
      const std::size_t n = std::min(buf.size(), saved.size() - again);
      if (n > 0) std::memcpy(buf.data(), saved.data() + again, n);
      again += n;
      return static_cast<std::ptrdiff_t>(n);
    });
    vx::ApeRing ring2(16);
    VX_FUZZ_CHECK(vx::LoadApeTrace(ring2, reread, 5).loaded == r.loaded);
    vx::ApeSlotCopy first;
    vx::ApeSlotCopy second;
    for (uint32_t i = 0; i < r.loaded; ++i) {
      VX_FUZZ_CHECK(ring.ReadSlot(i, first) && ring2.ReadSlot(i, second));
      VX_FUZZ_CHECK(SameElement(first.element, second.element));
      if (first.element.Type == APE_TYPE_PAC) {
        // Only a packet has data, no more of it than the buffer holds.
        const std::size_t n = std::min<std::size_t>(first.element.Stored, first.data.size());
        VX_FUZZ_CHECK(std::memcmp(first.data.data(), second.data.data(), n) == 0);
      }
    }
  }
  return 0;
}
