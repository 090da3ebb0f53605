/*
 * Maps each field of S_PARAMETERS to the settings group that announces its changes, and finds the
 * fields in which two blocks differ. One compile-time table holds name, offset, size and group,
 * and the lookups and comparisons all walk it. The comparison works on raw bytes, so it relies on
 * the compile-time proof that the table covers the block without gaps. CommitSettings uses
 * FieldsOutsideGroup in debug builds to catch an edit that strays into another group.
 */
#include "settings/settings_groups.h"

#include <array>
#include <cstring>
#include <string_view>

namespace vx::ui {

namespace {

using G = SettingsGroup;

// Name, offset and size all come from the member itself, so a renamed or resized field cannot
// leave a stale entry. An array member is covered whole by its sizeof.
#define VX_FIELD(name, group) \
  SettingsField { #name, offsetof(S_PARAMETERS, name), sizeof(S_PARAMETERS::name), G::group }

// The entries must stand in the order of the members in S_PARAMETERS, and a new member needs its
// line at the matching place. Reserved9552 is filed under All, so changing it in a commit of any
// narrower group counts as outside that group.
constexpr std::array kFields = {
    VX_FIELD(ApeRecordMode, ProtocolMonitor),
    VX_FIELD(ApeRecordFilter, Recording),
    VX_FIELD(ApeViewFilter, ProtocolMonitor),
    VX_FIELD(IttAlwaysOn, Capture),
    VX_FIELD(IttFirstNodeAlwaysOn, Capture),
    VX_FIELD(PacDataOn, Capture),
    VX_FIELD(RecordFileName, Mode),
    VX_FIELD(SimulationFileName, Mode),
    VX_FIELD(LogFileName, Log),
    VX_FIELD(ExtTimeoutIndex, Capture),
    VX_FIELD(BitRateIndex, Capture),
    VX_FIELD(RecordToFile, Mode),
    VX_FIELD(RealtimeReplay, Mode),
    VX_FIELD(ApeMaxViewElements, ProtocolMonitor),
    VX_FIELD(ApeMaxViewIsBufferSize, ProtocolMonitor),
    VX_FIELD(ApeShowTimestamp, ProtocolMonitor),
    VX_FIELD(ApeShowTimeDiff, ProtocolMonitor),
    VX_FIELD(ApeTimestampWithDate, ProtocolMonitor),
    VX_FIELD(ToolTipsOn, Options),
    VX_FIELD(AlwaysOnTop, Options),
    VX_FIELD(UseSounds, Alarm),
    VX_FIELD(OperatingMode, Mode),
    VX_FIELD(PacFilterActive, Recording),
    VX_FIELD(PacFilterAnd, Recording),
    VX_FIELD(FbeFilterActive, Recording),
    VX_FIELD(FbeFilterAsPac, Recording),
    VX_FIELD(PacSenderIds, Recording),
    VX_FIELD(PacReceiverIds, Recording),
    VX_FIELD(FbeReceiverIds, Recording),
    VX_FIELD(ApeBufferSize, ProtocolMonitor),
    VX_FIELD(ApeTimedUpdate, ProtocolMonitor),
    VX_FIELD(ApeUpdateInterval, ProtocolMonitor),
    VX_FIELD(GlobalStatLevels, Statistics),
    VX_FIELD(NodeStatLevels, Statistics),
    VX_FIELD(LogActive, Log),
    VX_FIELD(LogClearAtStart, Log),
    VX_FIELD(LogClearOnConnect, Log),
    VX_FIELD(LogClasses, Log),
    VX_FIELD(LogViewFilter, Log),
    VX_FIELD(LogIdDisplayMode, Log),
    VX_FIELD(NodeIdDisplayMode, ProtocolMonitor),
    VX_FIELD(NetMapDisplayMode, NetMap),
    VX_FIELD(TriggerSettings, Recording),
    VX_FIELD(HwTrigger, Recording),
    VX_FIELD(SoundTable, Alarm),
    VX_FIELD(RecordAutoName, Mode),
    VX_FIELD(SimulationAutoName, Mode),
    VX_FIELD(NetMapDataSel, NetMap),
    VX_FIELD(Reserved9552, All),
    VX_FIELD(IdHexDisplay, NodeMap),
    VX_FIELD(NetworkType, Capture),
    VX_FIELD(PageSizeIndex, Capture),
    VX_FIELD(ApeTimedRecording, Recording),
    VX_FIELD(GlobalStatExportLevels, Statistics),
    VX_FIELD(NodeStatExportLevels, Statistics),
    VX_FIELD(NodeStatExportFormat, Statistics),
    VX_FIELD(LogAutoScroll, Log),
    VX_FIELD(ApeAutoScroll, ProtocolMonitor),
    VX_FIELD(AlarmSettings, Alarm),
    VX_FIELD(ContextHelpButton, Options),
    VX_FIELD(Fpga8Bit, Capture),
    VX_FIELD(PacDetailHex, ProtocolMonitor),
    VX_FIELD(NodeMapFileName, NodeMap),
    VX_FIELD(NodeMapHex, NodeMap),
    VX_FIELD(UseGlobalNodeMap, NodeMap),
    VX_FIELD(StatSortKey, Statistics),
    VX_FIELD(FbeTimeoutIsError, Capture),
    VX_FIELD(RecordingFollowsConnect, ProtocolMonitor),
    VX_FIELD(FpIdDisplayMode, Fingerprint),
};

#undef VX_FIELD

// The table covers the block: every byte once, in order.
constexpr bool CoversTheBlock() {
  // next is the offset where the following field must start. Sizes 4, 4 and 8 need offsets 0, 4
  // and 8 and end at 16. A missing, doubled or swapped entry breaks the chain, and so does padding
  // between members.
  std::size_t next = 0;
  for (const SettingsField& f : kFields) {
    if (f.offset != next) return false;
    next += f.size;
  }
  // Catches members missing at the end, which the loop alone would not notice.
  return next == sizeof(S_PARAMETERS);
}
static_assert(CoversTheBlock(), "every field of S_PARAMETERS needs its group here");

// Compares bytes, not meaning: two texts that are equal up to their terminating zero still differ
// if the bytes behind it do.
bool Differs(const SettingsField& f, const S_PARAMETERS& a, const S_PARAMETERS& b) {
  const auto* pa = reinterpret_cast<const unsigned char*>(&a) + f.offset;
  const auto* pb = reinterpret_cast<const unsigned char*>(&b) + f.offset;
  return std::memcmp(pa, pb, f.size) != 0;
}

}  // namespace

// The span refers to the static table, so it and pointers to its entries stay valid for the whole
// run.
std::span<const SettingsField> SettingsFields() { return kFields; }

// The name must match exactly, including case, and must not be null. An unknown name gives All,
// the same answer as for Reserved9552.
SettingsGroup GroupOfField(const char* name) {
  for (const SettingsField& f : kFields)
    if (std::string_view(f.name) == name) return f.group;
  return SettingsGroup::All;
}

// The result follows the table's order and is empty for identical blocks.
std::vector<const SettingsField*> ChangedFields(const S_PARAMETERS& before, const S_PARAMETERS& after) {
  std::vector<const SettingsField*> changed;
  for (const SettingsField& f : kFields)
    if (Differs(f, before, after)) changed.push_back(&f);
  return changed;
}

// If BitRateIndex and ToolTipsOn both changed, the group Capture yields only ToolTipsOn.
std::vector<const SettingsField*> FieldsOutsideGroup(SettingsGroup group, const S_PARAMETERS& before,
                                                     const S_PARAMETERS& after) {
  std::vector<const SettingsField*> outside;
  // All may touch every field, so nothing can lie outside it.
  if (group == SettingsGroup::All) return outside;
  for (const SettingsField* f : ChangedFields(before, after))
    if (f->group != group) outside.push_back(f);
  return outside;
}

}  // namespace vx::ui
