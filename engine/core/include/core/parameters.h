// The parameter block: every persistent setting in one flat record. Its byte
// image (38,644 bytes, little-endian, 4-byte packing) is the parameter file's
// format, so members keep their order and widths. The in-memory struct is
// laid out the same way on our targets; serialisation is still done field by
// field (parameter_layout.cpp) and guarded by golden-byte tests.
//
// Threads: the GUI writes g_Parameters under ParamsMutex() and bumps the
// settings generation (ParamsWriteLock); the data fetch thread reads it
// inside its per-block section, or from copies taken at run start. Values loaded from a file are never trusted as indexes or lengths:
// users check them where they use them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/byte_order.h"

inline constexpr int kNodeCount = 256;
inline constexpr int kTriggerEventCount = 14;
inline constexpr int kSoundEventCount = 13;
inline constexpr int kAlarmEventCount = 13;
inline constexpr int kHwEventCount = 9;

#pragma pack(push, 4)
struct S_TIMED_RECORDING {
  uint32_t TimedActive;
  uint32_t TimedFromEnabled;
  uint32_t TimedToEnabled;
  int64_t TimedFromTime;  // seconds since 1970 (at offset 12: 4-byte packing)
  int64_t TimedToTime;
  uint32_t TimedState;    // 1 off, 2 waiting, 3 recording, 4 finished
};
#pragma pack(pop)
static_assert(sizeof(S_TIMED_RECORDING) == 32);

struct S_TRIGGER_EVENT {
  uint32_t EventActive;
  uint32_t EventTimeout;
  uint32_t EventIncomplete;
  uint32_t EventCrcError;
  uint32_t EventExtOption;
  uint32_t EventPreCondition;
  uint16_t EventIdLink;
  uint16_t Reserved;
  uint32_t EventSidSelect[kNodeCount];
  uint32_t EventDidSelect[kNodeCount];
};
static_assert(sizeof(S_TRIGGER_EVENT) == 2076);

struct S_TRIGGER_SETTINGS {
  uint32_t TriggerActive;
  uint32_t MultiTrigger;
  uint32_t TriggerTarget;     // 0 record file, 1 protocol monitor
  uint16_t PreTriggerApe;
  uint16_t PreTriggerRecord;
  uint16_t PostTrigger;       // 0xFFFF: no end
  uint16_t Reserved;
  S_TRIGGER_EVENT TriggerEvents[kTriggerEventCount];
};
static_assert(sizeof(S_TRIGGER_SETTINGS) == 29084);

inline constexpr uint16_t kPostTriggerInfinite = 0xFFFF;

struct S_HW_TRIGGER {
  uint32_t HwTriggerActive;
  uint32_t HwEventEnable[kHwEventCount];
  uint16_t HwIdMask[kNodeCount];
};
static_assert(sizeof(S_HW_TRIGGER) == 552);

struct S_SOUND_TABLE {
  char Files[kSoundEventCount][256];
};
static_assert(sizeof(S_SOUND_TABLE) == 3328);

struct S_ALARM_SETTINGS {
  uint32_t AlarmActive;
  uint32_t AlarmResetMode;    // 0 manual, 1 automatic
  uint32_t AlarmResetSeconds;
  uint32_t AlarmEvents[kAlarmEventCount];
};
static_assert(sizeof(S_ALARM_SETTINGS) == 64);

#pragma pack(push, 4)
struct S_PARAMETERS {
  uint32_t ApeRecordMode;
  uint16_t ApeRecordFilter;
  uint16_t ApeViewFilter;
  uint32_t IttAlwaysOn;
  uint32_t IttFirstNodeAlwaysOn;
  uint32_t PacDataOn;
  char RecordFileName[512];
  char SimulationFileName[512];
  char LogFileName[512];
  uint32_t ExtTimeoutIndex;
  uint32_t BitRateIndex;
  uint32_t RecordToFile;
  uint32_t RealtimeReplay;
  uint32_t ApeMaxViewElements;
  uint32_t ApeMaxViewIsBufferSize;
  uint32_t ApeShowTimestamp;
  uint32_t ApeShowTimeDiff;
  uint32_t ApeTimestampWithDate;
  uint32_t ToolTipsOn;
  uint32_t AlwaysOnTop;
  uint32_t UseSounds;
  uint32_t OperatingMode;
  uint32_t PacFilterActive;
  uint32_t PacFilterAnd;
  uint32_t FbeFilterActive;
  uint32_t FbeFilterAsPac;
  uint32_t PacSenderIds[kNodeCount];
  uint32_t PacReceiverIds[kNodeCount];
  uint32_t FbeReceiverIds[kNodeCount];
  uint32_t ApeBufferSize;
  uint32_t ApeTimedUpdate;
  uint16_t ApeUpdateInterval;
  uint16_t GlobalStatLevels;
  uint16_t NodeStatLevels[kNodeCount];
  uint32_t LogActive;
  uint32_t LogClearAtStart;
  uint32_t LogClearOnConnect;
  uint32_t LogClasses;
  uint32_t LogViewFilter;
  uint32_t LogIdDisplayMode;
  uint32_t NodeIdDisplayMode;
  uint32_t NetMapDisplayMode;
  S_TRIGGER_SETTINGS TriggerSettings;
  S_HW_TRIGGER HwTrigger;
  S_SOUND_TABLE SoundTable;
  uint32_t RecordAutoName;
  uint32_t SimulationAutoName;
  uint16_t NetMapDataSel;
  uint16_t Reserved9552;
  uint32_t IdHexDisplay;
  uint32_t NetworkType;       // 0 ARCNET, 1 CIRCLINK
  uint32_t PageSizeIndex;
  S_TIMED_RECORDING ApeTimedRecording;
  uint16_t GlobalStatExportLevels;
  uint16_t NodeStatExportLevels;
  uint32_t NodeStatExportFormat;
  uint32_t LogAutoScroll;
  uint32_t ApeAutoScroll;
  S_ALARM_SETTINGS AlarmSettings;
  uint32_t ContextHelpButton;
  uint32_t Fpga8Bit;
  uint32_t PacDetailHex;
  char NodeMapFileName[256];
  uint32_t NodeMapHex;
  uint32_t UseGlobalNodeMap;
  uint32_t StatSortKey;
  uint32_t FbeTimeoutIsError;
  uint32_t RecordingFollowsConnect;
  uint32_t FpIdDisplayMode;
};
#pragma pack(pop)

static_assert(sizeof(S_PARAMETERS) == 38644);
static_assert(offsetof(S_PARAMETERS, RecordFileName) == 0x0014);
static_assert(offsetof(S_PARAMETERS, ExtTimeoutIndex) == 0x0614);
static_assert(offsetof(S_PARAMETERS, PacSenderIds) == 0x0658);
static_assert(offsetof(S_PARAMETERS, ApeBufferSize) == 0x1258);
static_assert(offsetof(S_PARAMETERS, NodeStatLevels) == 0x1264);
static_assert(offsetof(S_PARAMETERS, LogActive) == 0x1464);
static_assert(offsetof(S_PARAMETERS, TriggerSettings) == 0x1484);
static_assert(offsetof(S_PARAMETERS, HwTrigger) == 0x8620);
static_assert(offsetof(S_PARAMETERS, SoundTable) == 0x8848);
static_assert(offsetof(S_PARAMETERS, RecordAutoName) == 0x9548);
static_assert(offsetof(S_PARAMETERS, NetMapDataSel) == 0x9550);
static_assert(offsetof(S_PARAMETERS, ApeTimedRecording) == 0x9560);
static_assert(offsetof(S_PARAMETERS, AlarmSettings) == 0x9590);
static_assert(offsetof(S_PARAMETERS, NodeMapFileName) == 0x95DC);
static_assert(offsetof(S_PARAMETERS, FpIdDisplayMode) == 0x96F0);
static_assert(offsetof(S_PARAMETERS, ApeRecordFilter) == 0x0004);
static_assert(offsetof(S_PARAMETERS, PacDataOn) == 0x0010);
static_assert(offsetof(S_PARAMETERS, SimulationFileName) == 0x0214);
static_assert(offsetof(S_PARAMETERS, LogFileName) == 0x0414);
static_assert(offsetof(S_PARAMETERS, BitRateIndex) == 0x0618);
static_assert(offsetof(S_PARAMETERS, OperatingMode) == 0x0644);
static_assert(offsetof(S_PARAMETERS, FbeFilterAsPac) == 0x0654);
static_assert(offsetof(S_PARAMETERS, PacReceiverIds) == 0x0A58);
static_assert(offsetof(S_PARAMETERS, FbeReceiverIds) == 0x0E58);
static_assert(offsetof(S_PARAMETERS, ApeUpdateInterval) == 0x1260);
static_assert(offsetof(S_PARAMETERS, GlobalStatLevels) == 0x1262);
static_assert(offsetof(S_PARAMETERS, LogViewFilter) == 0x1474);
static_assert(offsetof(S_PARAMETERS, NetMapDisplayMode) == 0x1480);
static_assert(offsetof(S_PARAMETERS, Reserved9552) == 0x9552);
static_assert(offsetof(S_PARAMETERS, IdHexDisplay) == 0x9554);
static_assert(offsetof(S_PARAMETERS, PageSizeIndex) == 0x955C);
static_assert(offsetof(S_PARAMETERS, GlobalStatExportLevels) == 0x9580);
static_assert(offsetof(S_PARAMETERS, NodeStatExportFormat) == 0x9584);
static_assert(offsetof(S_PARAMETERS, ApeAutoScroll) == 0x958C);
static_assert(offsetof(S_PARAMETERS, ContextHelpButton) == 0x95D0);
static_assert(offsetof(S_PARAMETERS, PacDetailHex) == 0x95D8);
static_assert(offsetof(S_PARAMETERS, NodeMapHex) == 0x96DC);
static_assert(offsetof(S_PARAMETERS, StatSortKey) == 0x96E4);
static_assert(offsetof(S_TIMED_RECORDING, TimedFromTime) == 12);
static_assert(offsetof(S_TIMED_RECORDING, TimedToTime) == 20);
static_assert(offsetof(S_TIMED_RECORDING, TimedState) == 28);
static_assert(offsetof(S_TRIGGER_EVENT, EventIdLink) == 24);
static_assert(offsetof(S_TRIGGER_EVENT, EventSidSelect) == 28);
static_assert(offsetof(S_TRIGGER_EVENT, EventDidSelect) == 1052);
static_assert(offsetof(S_TRIGGER_SETTINGS, PreTriggerApe) == 12);
static_assert(offsetof(S_TRIGGER_SETTINGS, PostTrigger) == 16);
static_assert(offsetof(S_TRIGGER_SETTINGS, TriggerEvents) == 20);
static_assert(offsetof(S_HW_TRIGGER, HwIdMask) == 40);
static_assert(offsetof(S_ALARM_SETTINGS, AlarmResetSeconds) == 8);
static_assert(offsetof(S_ALARM_SETTINGS, AlarmEvents) == 12);

inline constexpr std::size_t kParametersSize = sizeof(S_PARAMETERS);

// CIRCLINK page sizes by PageSizeIndex; an ARCNET network (or an index out
// of range) has pages of 256 bytes.
inline constexpr uint32_t g_PageSizes[4] = {256, 128, 64, 32};
constexpr uint32_t PageSizeOf(bool circlink, uint32_t pageSizeIndex) {
  return circlink && pageSizeIndex < 4 ? g_PageSizes[pageSizeIndex] : 256;
}

// ApeRecordMode: 0 stops when the ring is full; any other value (1 as the
// windows write it) records endlessly in the ring.
constexpr bool ApeRecordsInRing(uint32_t apeRecordMode) { return apeRecordMode != 0; }

inline constexpr uint32_t MODE_ONLINE = 2;
inline constexpr uint32_t MODE_SIMULATION = 4;

// The one parameter block.
extern S_PARAMETERS g_Parameters;
// The copy taken after a parameter file was loaded in the settings dialog.
extern S_PARAMETERS g_ParametersCopy;

// Working timed recordings outside the saved block.
extern S_TIMED_RECORDING g_RecordTimedRecording;
extern S_TIMED_RECORDING g_ApeTimedRecordingLive;

// "ParamsMutex": held by the data fetch thread for each block; the GUI takes
// it briefly for every write to g_Parameters.
//
// A plain mutex would let a full-speed replay keep the GUI out: the fetch
// thread takes it again a few microseconds after each block, long before a
// woken waiter gets a processor on a loaded machine. So the fetch thread
// takes it for a block with LockForBlock, which first lets every thread
// already waiting in lock() have its turn: a waiter gets in after at most
// the block being decoded.
class CParamsMutex {
 public:
  void lock();
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }
  // The data fetch thread, for each block.
  void LockForBlock();
  // Threads waiting in lock() now.
  int Waiting() const { return waiting_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<int> waiting_{0};
};

CParamsMutex& ParamsMutex();

namespace vx {

// The data fetch thread's section for one block (see CParamsMutex).
class ParamsBlockLock {
 public:
  ParamsBlockLock() { ParamsMutex().LockForBlock(); }
  ~ParamsBlockLock() { ParamsMutex().unlock(); }
  ParamsBlockLock(const ParamsBlockLock&) = delete;
  ParamsBlockLock& operator=(const ParamsBlockLock&) = delete;
};

}  // namespace vx

namespace vx {

// The settings generation: changes after every write of g_Parameters, so the
// decoder picks up, at its next block, the settings it follows during a run
// (recording filter, PAC and FBE ID filters, FbeTimeoutIsError,
// NetMapDataSel). Writers bump it while they still hold ParamsMutex.
uint64_t ParametersGeneration();
// For a writer that holds ParamsMutex already.
void BumpParametersGeneration();

// The writer's lock: holds ParamsMutex while it lives and bumps the
// settings generation when it ends.
//   { vx::ParamsWriteLock w; g_Parameters.ApeRecordFilter = filter; }
// Any thread but the data fetch thread; never held across a wait.
class ParamsWriteLock {
 public:
  ParamsWriteLock() : lock_(ParamsMutex()) {}
  ~ParamsWriteLock() { BumpParametersGeneration(); }
  ParamsWriteLock(const ParamsWriteLock&) = delete;
  ParamsWriteLock& operator=(const ParamsWriteLock&) = delete;

 private:
  std::lock_guard<CParamsMutex> lock_;  // released after the bump
};

}  // namespace vx

// Zeroes the block and stores the start-up defaults.
void SetDefaultParameters(S_PARAMETERS& p);

// The block's file image (38,644 bytes), written and read field by field.
// Every byte is carried over as it is stored: reserved members and the bytes
// after a text's terminator included.
void SerializeParameters(const S_PARAMETERS& p, uint8_t* out /* kParametersSize bytes */);
void DeserializeParameters(const uint8_t* in /* kParametersSize bytes */, S_PARAMETERS& p);

namespace vx {

// A text member as stored: up to its terminator, never past its array (a
// loaded file may hold a text without one).
template <std::size_t N>
std::string_view ParamText(const char (&text)[N]) {
  return BoundedText(text, N);
}

// Stores a text member, cut to N - 1 characters, terminated, the rest of the
// array zeroed.
template <std::size_t N>
void SetParamText(char (&text)[N], std::string_view value) {
  const std::size_t n = std::min(value.size(), N - 1);
  if (n > 0) std::memcpy(text, value.data(), n);
  std::memset(text + n, 0, N - n);
}

}  // namespace vx
