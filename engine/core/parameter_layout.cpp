// The parameter block's byte image, member by member in file order. One
// visitor lists the members once; the writer and the reader walk it, so the
// two directions cannot drift apart.
#include <cstring>
#include <span>
#include <type_traits>

#include "core/parameters.h"
#include "platform/byte_order.h"

namespace {

// Visits every member in image order. P is S_PARAMETERS or const S_PARAMETERS.
template <typename Io, typename P>
constexpr void VisitParameters(Io& io, P& p) {
  // The order of these calls is the file format. Moving, adding or removing one shifts the bytes
  // of every member after it, for writing and reading alike.
  io(p.ApeRecordMode);
  io(p.ApeRecordFilter);
  io(p.ApeViewFilter);
  io(p.IttAlwaysOn);
  io(p.IttFirstNodeAlwaysOn);
  io(p.PacDataOn);
  io(p.RecordFileName);
  io(p.SimulationFileName);
  io(p.LogFileName);
  io(p.ExtTimeoutIndex);
  io(p.BitRateIndex);
  io(p.RecordToFile);
  io(p.RealtimeReplay);
  io(p.ApeMaxViewElements);
  io(p.ApeMaxViewIsBufferSize);
  io(p.ApeShowTimestamp);
  io(p.ApeShowTimeDiff);
  io(p.ApeTimestampWithDate);
  io(p.ToolTipsOn);
  io(p.AlwaysOnTop);
  io(p.UseSounds);
  io(p.OperatingMode);
  io(p.PacFilterActive);
  io(p.PacFilterAnd);
  io(p.FbeFilterActive);
  io(p.FbeFilterAsPac);
  io(p.PacSenderIds);
  io(p.PacReceiverIds);
  io(p.FbeReceiverIds);
  io(p.ApeBufferSize);
  io(p.ApeTimedUpdate);
  io(p.ApeUpdateInterval);
  io(p.GlobalStatLevels);
  io(p.NodeStatLevels);
  io(p.LogActive);
  io(p.LogClearAtStart);
  io(p.LogClearOnConnect);
  io(p.LogClasses);
  io(p.LogViewFilter);
  io(p.LogIdDisplayMode);
  io(p.NodeIdDisplayMode);
  io(p.NetMapDisplayMode);

  auto& t = p.TriggerSettings;
  io(t.TriggerActive);
  io(t.MultiTrigger);
  io(t.TriggerTarget);
  io(t.PreTriggerApe);
  io(t.PreTriggerRecord);
  io(t.PostTrigger);
  io(t.Reserved);
  // Events are stored one after the other, each with all its fields, not field by field across the
  // events. The reserved members are visited too, since they take up room in the image and keep
  // their values through a read and a write.
  for (auto& e : t.TriggerEvents) {
    io(e.EventActive);
    io(e.EventTimeout);
    io(e.EventIncomplete);
    io(e.EventCrcError);
    io(e.EventExtOption);
    io(e.EventPreCondition);
    io(e.EventIdLink);
    io(e.Reserved);
    io(e.EventSidSelect);
    io(e.EventDidSelect);
  }

  io(p.HwTrigger.HwTriggerActive);
  io(p.HwTrigger.HwEventEnable);
  io(p.HwTrigger.HwIdMask);
  for (auto& file : p.SoundTable.Files) io(file);

  io(p.RecordAutoName);
  io(p.SimulationAutoName);
  io(p.NetMapDataSel);
  io(p.Reserved9552);
  io(p.IdHexDisplay);
  io(p.NetworkType);
  io(p.PageSizeIndex);

  io(p.ApeTimedRecording);  // as a unit: its 64-bit members sit on 4-byte boundaries

  io(p.GlobalStatExportLevels);
  io(p.NodeStatExportLevels);
  io(p.NodeStatExportFormat);
  io(p.LogAutoScroll);
  io(p.ApeAutoScroll);

  auto& a = p.AlarmSettings;
  io(a.AlarmActive);
  io(a.AlarmResetMode);
  io(a.AlarmResetSeconds);
  io(a.AlarmEvents);

  io(p.ContextHelpButton);
  io(p.Fpga8Bit);
  io(p.PacDetailHex);
  io(p.NodeMapFileName);
  io(p.NodeMapHex);
  io(p.UseGlobalNodeMap);
  io(p.StatSortKey);
  io(p.FbeTimeoutIsError);
  io(p.RecordingFollowsConnect);
  io(p.FpIdDisplayMode);
}

// Counts the image bytes the visitor covers (checked at compile time).
struct ByteCounter {
  // Sums sizes only and never looks at values. An array or the timed recording counts as one item
  // with its full sizeof, so the writer and reader must move exactly that many bytes for it.
  std::size_t bytes = 0;
  template <typename T>
  constexpr void operator()(const T&) { bytes += sizeof(T); }
};

constexpr std::size_t VisitedBytes() {
  ByteCounter counter;
  const S_PARAMETERS p{};
  VisitParameters(counter, p);
  return counter.bytes;
}
// A member left out or listed twice changes the sum and stops the build. Two members of equal size
// that trade places do not, so the order has to be checked by hand.
static_assert(VisitedBytes() == kParametersSize, "every member of the block is in the image once");

// Overload resolution picks the encoding from the member's type: plain integers by width, the
// timed recording field by field, char arrays as raw bytes and other arrays through the byte
// writer's array call.
struct Writer {
  vx::ByteWriter& w;
  template <typename T>
  void operator()(const T& v) {
    // Integers of 2, 4 or 8 bytes pass; enums, floating-point members and single bytes stop the
    // build. The last check compares sizeof(T) with 0 so that it depends on T and fires only when
    // such a member is really visited.
    static_assert(std::is_integral_v<T>);
    if constexpr (sizeof(T) == 2) w.u16(static_cast<uint16_t>(v));
    else if constexpr (sizeof(T) == 4) w.u32(static_cast<uint32_t>(v));
    else if constexpr (sizeof(T) == 8) w.u64(static_cast<uint64_t>(v));
    else static_assert(sizeof(T) == 0, "no such member width");
  }
  // Members are read by name: a reference to a 64-bit member of the packed
  // record would be misaligned.
  void operator()(const S_TIMED_RECORDING& t) {
    // The widths add up to 4 + 4 + 4 + 8 + 8 + 4 = 32 bytes, which has to equal the sizeof that
    // ByteCounter adds for this record.
    w.u32(t.TimedActive);
    w.u32(t.TimedFromEnabled);
    w.u32(t.TimedToEnabled);
    w.i64(t.TimedFromTime);
    w.i64(t.TimedToTime);
    w.u32(t.TimedState);
  }
  // A char array also matches the general array overload below; this one wins because it is more
  // specialized.
  template <std::size_t N>
  void operator()(const char (&text)[N]) { w.bytes(text, N); }  // whole array, as stored
  template <typename T, std::size_t N>
  void operator()(const T (&values)[N]) { w.array(values); }
};

// Mirror of Writer: each overload has to take the same widths in the same order, or every later
// member is read from the wrong place.
struct Reader {
  vx::ByteReader& r;
  template <typename T>
  void operator()(T& v) {
    static_assert(std::is_integral_v<T>);
    // The cast back to T restores signed values: a 16-bit -1 is written as 0xFFFF and becomes -1
    // again.
    if constexpr (sizeof(T) == 2) v = static_cast<T>(r.u16());
    else if constexpr (sizeof(T) == 4) v = static_cast<T>(r.u32());
    else if constexpr (sizeof(T) == 8) v = static_cast<T>(r.u64());
    else static_assert(sizeof(T) == 0, "no such member width");
  }
  void operator()(S_TIMED_RECORDING& t) {
    t.TimedActive = r.u32();
    t.TimedFromEnabled = r.u32();
    t.TimedToEnabled = r.u32();
    t.TimedFromTime = r.i64();
    t.TimedToTime = r.i64();
    t.TimedState = r.u32();
  }
  template <std::size_t N>
  void operator()(char (&text)[N]) { r.bytes(text, N); }
  template <typename T, std::size_t N>
  void operator()(T (&values)[N]) { r.array(values); }
};

}  // namespace

// The caller provides room for kParametersSize bytes at out. The image is built in the writer's
// own buffer first, so out is touched only by the final copy.
void SerializeParameters(const S_PARAMETERS& p, uint8_t* out) {
  vx::ByteWriter w(kParametersSize);
  Writer writer{w};
  VisitParameters(writer, p);
  std::memcpy(out, w.data().data(), kParametersSize);
}

// The pointer carries no length, so the caller guarantees kParametersSize readable bytes at in.
// Every visited member of p is overwritten, reserved ones included.
void DeserializeParameters(const uint8_t* in, S_PARAMETERS& p) {
  vx::ByteReader r(std::span<const uint8_t>(in, kParametersSize));
  Reader reader{r};
  VisitParameters(reader, p);
}
