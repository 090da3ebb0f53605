// The element decoder: synchronisation, the order of the steps applied to
// each word, and the assembly of protocol elements.
#include "decode/decoder.h"

#include <algorithm>
#include <cassert>
#include <bit>
#include <cstring>
#include <span>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/host.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/string_ids.h"
#include "core/timed_recording.h"
#include "decode/ape_ring.h"
#include "decode/ape_ring_store.h"
#include "decode/decoder_run.h"
#include "decode/fbe_sequence.h"
#include "decode/pac_crc.h"
#include "decode/trigger_events.h"
#include "files/record_to_file.h"
#include "network/node_state.h"
#include "network/node_tables.h"
#include "network/statistics.h"
#include "network/status_indicators.h"

namespace vx {

namespace {

constexpr uint16_t kFlushDelays[10] = {4, 4, 4, 4, 4, 8, 16, 32, 64, 128};

}  // namespace

uint16_t FlushDelay(uint32_t bitRateIndex) { return kFlushDelays[std::min<uint32_t>(bitRateIndex, 9)]; }

Decoder::Decoder(DecodeRun& run, IDecoderOutputs& outputs, const DecoderFilters& filters)
    : run_(run), out_(outputs), filters_(filters), settings_(run.settings),
      flushDelay_(FlushDelay(run.settings.bitRateIndex)) {
  cur_.Data = Data();
  nakQuiet_.fill(2);
  boxState_ = g_AlarmOutputState.load();  // the extender box as the run starts
}

// ---------------------------------------------------------------------------
// Outputs.

void Decoder::Log(uint64_t time, uint32_t type, uint16_t p1, uint16_t p2, uint16_t p3) {
  out_.WriteLog(LogRecord{time, type, p1, p2, p3});
}

void Decoder::LogPending(uint64_t time, uint32_t type, uint16_t p1, uint16_t p2, uint16_t p3) {
  pendingLog_ = LogRecord{time, type, p1, p2, p3};
  logPending_ = true;
}

void Decoder::WriteLogNow() {
  logPending_ = false;
  out_.WriteLog(pendingLog_);
}

bool Decoder::EvaluateTrigger(int event, uint8_t code, uint8_t sid, uint8_t did, uint16_t filter, bool timeout,
                              bool incomplete, bool crc) {
  TriggerQuery q;
  q.event = event;
  q.code = code;
  q.sid = sid;
  q.did = did;
  q.timeout = timeout;
  q.incomplete = incomplete;
  q.crcError = crc;
  q.element = cur_.Type != 0 ? &cur_ : nullptr;
  q.apeOn = apeOn_;
  q.classRecorded = (filters_.recordFilter & filter) != 0;
  q.stored = pacStore_ != 0;
  if (!EvaluateTriggerEvent(run_, q)) return false;
  out_.Sound(SOUND_TRIGGER);
  RequestAlarmEvent(run_, ALARM_TRIGGER);
  return true;
}

void Decoder::MarkCurrentIfRecorded() {
  if (cur_.Type != 0 && Recorded(cur_.Type)) cur_.wFlags |= APE_FLAG_TRIGGER;
}

void Decoder::AleMarkNow(uint8_t code, uint16_t type) {
  cur_.wFlags |= APE_FLAG_ALE;
  if (Trigger(TRIG_ALERTBURST, code, cur_.Sid, cur_.Did, type)) cur_.wFlags |= APE_FLAG_TRIGGER;
}

void Decoder::SetNodeError(uint8_t node, bool markChanged) {
  S_NODE_STATE& s = g_NodeStatesLive[node];
  if (s.Error == 0 && markChanged) {
    s.Changed = 1;
    run_.nodeTableChanged = true;
  }
  s.Error = 1;
}

// ---------------------------------------------------------------------------
// Elements.

[[gnu::always_inline]] inline void Decoder::StoredQuickly() {
  cur_.Type = 0;
  cur_.wFlags = 0;
  // After a quick store: as in StoreCurrentSteps (it cannot end the recording).
  if (g_bApeRecording.load(std::memory_order_relaxed) == 0) [[unlikely]] apeOnStale_ = true;
  cur_.Data = Data();
  flushCount_ = 0;
}

void Decoder::StoreCurrent() {
  // The common store: an element other than a PAC straight into the ring in
  // ring mode, the monitor not being the trigger target; anything else
  // takes every step.
  ApeRing* const ring = storePlainRing_;
  const uint16_t type = cur_.Type;
  if (type == APE_TYPE_PAC) {
    StoreCurrentPacket();
    return;
  }
  if (!ring || !IsSingleApeType(type) || !ring->TryStorePlain(cur_)) [[unlikely]] {
    StoreCurrentSteps();
    return;
  }
  StoredQuickly();
}

void Decoder::StoreCurrentPacket() {
  // StoreCurrent's common store for a PAC and its data.
  ApeRing* const ring = storePlainRing_;
  if (!ring || !cur_.Data || !ring->TryStorePacket(cur_, cur_.Data)) [[unlikely]] {
    StoreCurrentSteps();
    return;
  }
  StoredQuickly();
}

void Decoder::StoreCurrentSteps() {
  // StoreProtocolElement with the ring and settings read for this run of words.
  if (storeRing_) {
    storeRing_->StoreElementInline(run_, cur_, storeSettings_);
  } else {
    cur_.Type = 0;
    cur_.wFlags = 0;
  }
  // The recording is read again when the store may have ended it (a full
  // ring in stop mode, the end of a triggered recording into the monitor) or
  // when it was stopped meanwhile (the monitor's Stop, outside the block's
  // section); a timed recording changes only as the time base moves.
  if (storeMayEndRecording_ || g_bApeRecording.load(std::memory_order_relaxed) == 0) apeOnStale_ = true;
  cur_.Data = Data();
  flushCount_ = 0;
}

void Decoder::StorePending() {
  if (apeOn_ && cur_.Type != 0) StoreCurrent();
}

void Decoder::NewElement(uint16_t type, uint16_t keepFlags) {
  if (type != APE_TYPE_PAC) pacCurrent_ = false;
  cur_.Type = type;
  cur_.wFlags &= keepFlags;
  cur_.SetTime(time_);
}

inline void Decoder::UpdateApeOn() {
  S_TIMED_RECORDING& timed = g_ApeTimedRecordingLive;
  uint32_t state = kTimedOff;
  if (timed.TimedActive != 0) state = GetTimedRecordingState(timed, run_.clock.Base());
  else if (timed.TimedState != kTimedOff) timed.TimedState = kTimedOff;
  switch (state) {
    case kTimedWaiting: apeOn_ = false; break;
    case kTimedFinished: g_bApeRecording.store(0); apeOn_ = false; break;
    default: apeOn_ = g_bApeRecording.load(std::memory_order_relaxed) != 0; break;
  }
  recorded_ = apeOn_ ? filters_.recordFilter : 0;
  if (state != lastTimedState_) ApeTimedStateChanged(state);
}

void Decoder::ApeTimedStateChanged(uint32_t state) {
  if (lastTimedState_ != 0) Host().Notify(WindowNotice::ApeStatus);
  lastTimedState_ = state;
}

// ---------------------------------------------------------------------------
// One word.

namespace {

// Steps of the word order that can act on a code whatever the decoder's
// state; the others act only in states tested in Decode.
enum : uint16_t {
  kStepUnknown = 1 << 0,    // UnknownFlush: closes on these codes
  kStepDid = 1 << 1,        // DidResolve: codes that resolve or clear
  kStepRecon = 1 << 2,      // ReconCause with no cause being tracked
  kStepAbort = 1 << 3,      // AbortTracking with no FBE just seen
  kStepPacEnd = 1 << 4,     // PacIncomplete while a packet is open
  kStepHandOver = 1 << 5,   // PacHandOver
  kStepExt = 1 << 6,        // ExtTimeout
  kStepFbeSeq = 1 << 7,     // FbeSequence
  kStepIttDiff = 1 << 8,    // IttDifference with no difference pending
};

constexpr uint16_t StepsOf(uint8_t c) {
  uint16_t m = 0;
  if (IsOneOf<ELEM_RECON, ELEM_NO_ACTIVITY>(c)) m |= kStepUnknown;
  if (IsOneOf<ELEM_ITT, ELEM_FBE, ELEM_ACK, ELEM_NAK, ELEM_PAC_START, ELEM_ITT_TIMEOUT, ELEM_FBE_TIMEOUT,
              ELEM_ALERTBURST, ELEM_UNKNOWN_START, ELEM_RECON, ELEM_NO_ACTIVITY>(c))
    m |= kStepDid;
  if (IsOneOf<ELEM_RECON, ELEM_ITT_FIRST_NODE>(c)) m |= kStepRecon;
  if (IsOneOf<ELEM_FBE, ELEM_ITT_FIRST_NODE>(c)) m |= kStepAbort;
  if (IsOneOf<ELEM_ITT, ELEM_FBE, ELEM_ACK, ELEM_NAK, ELEM_RECON, ELEM_PAC_START, ELEM_UNKNOWN_START,
              ELEM_NO_ACTIVITY>(c))
    m |= kStepPacEnd;
  if (IsOneOf<ELEM_ACK, ELEM_ITT, ELEM_FBE, ELEM_NAK, ELEM_RECON, ELEM_PAC_START, ELEM_PAC_TIMEOUT>(c))
    m |= kStepHandOver;
  if (IsOneOf<ELEM_RECON, ELEM_FBE, ELEM_ACK, ELEM_NAK, ELEM_PAC_START, ELEM_ITT>(c)) m |= kStepExt;
  if (IsOneOf<ELEM_FBE, ELEM_ACK, ELEM_NAK, ELEM_PAC_HEADER, ELEM_UNKNOWN_START, ELEM_ITT, ELEM_ITT_TIMEOUT,
              ELEM_RECON, ELEM_NAK_TIMEOUT, ELEM_ACK_TIMEOUT, ELEM_PAC_TIMEOUT, ELEM_FBE_TIMEOUT,
              ELEM_TIME_WRAP, ELEM_ITT_FIRST_NODE>(c))
    m |= kStepFbeSeq;
  if (IsOneOf<ELEM_ITT, ELEM_FBE>(c)) m |= kStepIttDiff;
  return m;
}

constexpr std::array<uint16_t, 256> MakeStepTable() {
  std::array<uint16_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = StepsOf(static_cast<uint8_t>(c));
  return t;
}

constexpr std::array<uint16_t, 256> kSteps = MakeStepTable();

#if defined(__x86_64__)

bool HasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}
const bool kHasSsse3 = HasSsse3();

// Packet-data words from p on while they are packet data, at most max of
// them, their three data bytes each to d; avail (>= max) words lie from p
// on. Returns the words taken. Four words at a time with one 16-byte load
// and store (eight in each step while they last): up to 16 bytes after the
// data taken are overwritten.
[[gnu::target("ssse3")]] std::size_t TakePacDataWordsSsse3(const uint8_t* p, std::size_t max, std::size_t avail,
                                                          uint8_t* d) {
  const __m128i codeMask = _mm_set1_epi32(0xFF);
  const __m128i dataCode = _mm_set1_epi32(ELEM_PAC_DATA);
  // The three data bytes after each word's code byte, in order.
  const __m128i pick = _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
  std::size_t n = 0;
  for (; n + 8 <= max; n += 8, p += 32, d += 24) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i codes = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(a, codeMask), dataCode),
                                        _mm_cmpeq_epi32(_mm_and_si128(b, codeMask), dataCode));
    if (_mm_movemask_epi8(codes) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(a, pick));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 12), _mm_shuffle_epi8(b, pick));
  }
  if (n + 4 <= max) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(a, codeMask), dataCode)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(a, pick));
      n += 4;
      p += 16;
      d += 12;
    }
  }
  if (n == max) return n;
  if (n + 4 <= avail) {
    // The last one to three words, or the words before one that is not
    // packet data: the leading packet-data words of the next four.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto data = static_cast<unsigned>(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(a, codeMask), dataCode))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(a, pick));
    return n + std::min<std::size_t>(static_cast<std::size_t>(std::countr_one(data)), max - n);
  }
  for (; n < max && p[0] == ELEM_PAC_DATA; ++n, p += kRawElementSize, d += 3) std::memcpy(d, p + 1, 3);
  return n;
}

#endif

}  // namespace

void Decoder::ReadStoreSettings() {
  storeRing_ = run_.apeRing ? run_.apeRing : TheApeRing();
  storeSettings_ = ApeStoreSettingsFromParameters();
  storeMayEndRecording_ = !storeSettings_.ringMode || MonitorIsTriggerTarget();
  storePlainRing_ = storeMayEndRecording_ ? nullptr : storeRing_;
}

void Decoder::BeginWords() {
  ApplyStatRequests();
  ReadStoreSettings();
  triggersMayFire_ = TriggersMayFire();
  plugInsTakeElements_ = out_.PlugInsTakeElements();
  UpdateApeOn();
  apeOnStale_ = false;
  base_ = run_.clock.Base();
  const uint64_t writes = LiveNodeStateWrites();
  if (writes != liveWritesSeen_) {
    liveWritesSeen_ = writes;
    nodesStale_ = true;
  }
}

// The word's time and its count, for a code known when compiled.
template <uint8_t kCode>
[[gnu::always_inline]] inline void Decoder::StampKnown(const S_RAW_ELEMENT& w) {
  if constexpr (!IsDataWordCode(kCode)) tick_ = w.Word;
  time_ = base_ + tick_;
  if constexpr (kCode != ELEM_FILE_SETTING && kCode != ELEM_META) ++elementCount_;
}

// A word before the synchronisation, or of a code other than those of a
// sound exchange: its time, its count and (until synchronised) the code it
// is taken as.
inline uint8_t Decoder::Stamp(const S_RAW_ELEMENT& w) {
  uint8_t code = w.Code;
  if (!IsDataWordCode(code)) tick_ = w.Word;
  time_ = base_ + tick_;
  if (code != ELEM_FILE_SETTING && code != ELEM_META) {
    ++elementCount_;
    if (unsynced_) {
      if (IsOneOf<ELEM_ITT, ELEM_FBE, ELEM_ACK, ELEM_NAK, ELEM_RECON, ELEM_ITT_TIMEOUT, ELEM_NODE_INTO_NET,
                  ELEM_ITT_FIRST_NODE, ELEM_NO_ACTIVITY>(code)) {
        unsynced_ = false;
      } else if (code == ELEM_TIME_WRAP) {
        if (tick_ == 0) unsynced_ = false; else code = 0xFF;
      } else if (code != ELEM_BITRATE && code != ELEM_EXTENDER_BOX) {
        code = 0xFF;
      }
    }
  }
  return code;
}

template <uint8_t kCode>
[[gnu::always_inline]] inline void Decoder::KnownWord(const S_RAW_ELEMENT& w) {
  StampKnown<kCode>(w);
  if constexpr (kCode == ELEM_PAC_DATA) {
    // Packet data: only the activity, the cause tracking, the ITT
    // difference and the packet assembly see it.
    if (noActivity_) Activity(kCode);  // 4
    rcState_ = 0;                      // 8
    ittDiffPending_ = false;           // 14
    PacData(w);                        // 15
  } else {
    WordSteps(w, kCode);
  }
}

template <uint8_t kCode, uint8_t... kRest>
[[gnu::always_inline]] inline bool Decoder::TakeKnown(uint8_t code, const S_RAW_ELEMENT& w) {
  if (code == kCode) {
    KnownWord<kCode>(w);
    return true;
  }
  if constexpr (sizeof...(kRest) > 0) return TakeKnown<kRest...>(code, w);
  return false;
}

template <bool kSynced>
[[gnu::always_inline]] inline void Decoder::DecodeWord(const S_RAW_ELEMENT& w) {
  if (apeOnStale_) {
    apeOnStale_ = false;
    UpdateApeOn();
  }

  // The codes of a sound exchange take the steps with their code known, so
  // that the steps that cannot act on it are left out when compiled.
  // Tested one after the other, the most frequent first; before the
  // synchronisation every word takes the general way.
  const uint8_t code = kSynced || !unsynced_ ? w.Code : 0;
  if (!TakeKnown<ELEM_ITT, ELEM_ACK, ELEM_PAC_DATA, ELEM_PAC_START, ELEM_PAC_HEADER, ELEM_FBE>(code, w))
    WordSteps(w, Stamp(w));
}

// The transmission abort tracking at a code other than an FBE: inline, as
// the word step knows the code of a sound exchange.
[[gnu::always_inline]] inline void Decoder::AbortTracking(uint8_t code, uint8_t data) {
  switch (code) {
    case ELEM_NAK:
      if (fbeJustSeen_) {
        const uint8_t n = data;
        if (nakQuiet_[n] == 0) {
          abortCountdown_[n] = 3;
          abortReceiver_[n] = fbeTarget_;
        } else {
          nakQuiet_[n] = 2;
        }
        abortActive_ = true;
        if (n != 0) abortNodes_[n / 64] |= uint64_t{1} << (n % 64);
        if (tries_[n] < 0xFFFF) ++tries_[n];
        fbeJustSeen_ = false;
      }
      break;
    case ELEM_ACK:
      if (fbeJustSeen_) {
        abortCountdown_[data] = 0;
        nakQuiet_[data] = 0;
        fbeJustSeen_ = false;
      }
      break;
    case ELEM_ITT:
    case ELEM_PAC_START:
      fbeJustSeen_ = false;
      break;
    case ELEM_ITT_FIRST_NODE:
      fbeJustSeen_ = false;
      if (settings_.captureFirstNodeItt && abortActive_) AbortRotation();
      break;
    default:
      break;
  }
}

[[gnu::always_inline]] inline void Decoder::FbeSequenceStep(const S_RAW_ELEMENT& w, uint8_t code) {
  using namespace fbe_seq;
  if (code == ELEM_ITT_FIRST_NODE) {
    fbeCheckOn_ = true;  // the check starts with the first rotation; the word has no row
    return;
  }
  if (!fbeCheckOn_) return;
  // A token pass outside an exchange, the most frequent word, does nothing.
  static_assert(kFbeSeqTable[kSeqItt][0].act == SeqAct::None);
  if (code == ELEM_ITT && (fbeSeqState_ & 3) == 0) return;
  int row = kSeqRowOfCode[code];
  if (row < 0) return;
  row += code == ELEM_PAC_HEADER && w.Data == 0;
  const SeqStep& s = kFbeSeqTable[static_cast<std::size_t>(row)][fbeSeqState_ & 3];
  // Tested one after the other, the actions of a sound exchange first.
  if (s.act == SeqAct::None) return;
  if (s.act == SeqAct::Move) {
    fbeSeqPattern_ = static_cast<uint16_t>(fbeSeqPattern_ + s.pattern);
    fbeSeqState_ = s.next;
  } else if (s.act == SeqAct::Start) {
    fbeSeqState_ = s.next;
    fbeSeqPattern_ = s.pattern;
    fbeSeqNode_ = LogNode(w.Data);
    fbeSeqWraps_ = 0;
  } else {
    FbeSeqOtherAction(s);
  }
}

// The steps below are taken in this order; each is skipped where the code
// and the decoder's state show it cannot act.
[[gnu::always_inline]] inline void Decoder::WordSteps(const S_RAW_ELEMENT& w, uint8_t code) {
  const uint16_t steps = kSteps[code];
  // Steps 4 to 8 act only in states that are rare or at codes that are: one
  // test passes over all of them.
  if (rareSteps_ || (steps & (kStepUnknown | kStepRecon))) {
    if (noActivity_ || code == ELEM_NO_ACTIVITY) Activity(code);                       // 4
    if (unkOpen_ || (steps & kStepUnknown)) UnknownFlush(code);                        // 5
    if (abPending_) AlertResolve(code, w.Data);                                        // 6
    if ((ittDidPending_ || fbeDidPending_) && (steps & kStepDid)) DidResolve(code, w.Data);  // 7
    if (rcState_ != 0 || (steps & kStepRecon)) ReconCause(code, w.Data);               // 8
    rareSteps_ = RareStepsMayAct();
  }
  if (code == ELEM_FBE) {                                                            // 9
    fbeJustSeen_ = true;  // all the abort tracking does at an FBE
    fbeTarget_ = w.Data;
  } else if (fbeJustSeen_ || (steps & kStepAbort)) {
    AbortTracking(code, w.Data);
  }
  if (pacOpen_ && (steps & kStepPacEnd)) PacIncomplete();                            // 10
  if (steps & kStepHandOver) {                                                       // 11
    // With nothing to store or send, every code but the packet time-out
    // only ends the packet's exchange.
    if (pacStore_ == 0 && !pacToPlugins_ && code != ELEM_PAC_TIMEOUT) {
      pacCurrent_ = false;
      pacExchange_ = false;
    } else {
      PacHandOver(code);
    }
  }
  if (steps & kStepExt) ExtTimeout(code, w.Data);                                    // 12
  if (steps & kStepFbeSeq) FbeSequenceStep(w, code);                                 // 13
  if (steps & kStepIttDiff) IttDifferenceAtPass(code, w.Data);                       // 14
  else if (ittDiffPending_) IttDifference(code);
  MainDecode(w, code);                                                               // 15
}

void Decoder::Decode(const S_RAW_ELEMENT& w) {
  BeginWords();
  DecodeWord(w);
}

std::size_t Decoder::PacDataRunWords(const S_DRV_DATA_BLOCK& block, std::size_t i, std::size_t words) {
  // The words that fit in the packet with at least three bytes left before
  // each: none of them completes it.
  const auto room = static_cast<std::size_t>((pacLength_ - pacIndex_) / 3);
  const std::size_t max = std::min(words - i, room);
  const uint8_t* p = &block.Payload[i * kRawElementSize];
  uint8_t* d = Data() + pacIndex_;
  std::size_t n = 0;
#if defined(__x86_64__)
  if (kHasSsse3) {
    n = TakePacDataWordsSsse3(p, max, words - i, d);
  } else
#endif
  {
    // The bytes after the code are the word's three data bytes, in order.
    // Four words at a time: two little-endian 64-bit loads, their twelve
    // data bytes stored as 8 + 4.
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t kCodes = 0x000000FF000000FFull;
    constexpr uint64_t kDataCodes = uint64_t{ELEM_PAC_DATA} << 32 | ELEM_PAC_DATA;
    for (; n + 4 <= max; n += 4, p += 4 * kRawElementSize, d += 12) {
      uint64_t a, b;
      std::memcpy(&a, p, sizeof a);
      std::memcpy(&b, p + 8, sizeof b);
      if ((a & kCodes) != kDataCodes || (b & kCodes) != kDataCodes) break;
      const uint64_t first = ((a >> 8) & 0xFFFFFF) | (a >> 40) << 24 | ((b >> 8) & 0xFFFF) << 48;
      const auto rest = static_cast<uint32_t>(((b >> 24) & 0xFF) | (b >> 40) << 8);
      std::memcpy(d, &first, sizeof first);
      std::memcpy(d + 8, &rest, sizeof rest);
    }
    for (; n < max && p[0] == ELEM_PAC_DATA; ++n, p += kRawElementSize, d += 3) std::memcpy(d, p + 1, 3);
  }
  if (n == 0) return i;
  elementCount_ += n;
  time_ = base_ + tick_;
  rcState_ = 0;
  ittDiffPending_ = false;
  flushCount_ = 0;
  pacIndex_ = static_cast<uint16_t>(pacIndex_ + 3 * n);
  cur_.Stored = pacIndex_;
  return i + n;
}

void Decoder::WrapFlush() {
  if (apeOn_ && cur_.Type != 0) {
    if (++flushCount_ > flushDelay_) {
      ReadStoreSettings();
      StoreCurrent();
    }
  } else {
    flushCount_ = 0;
  }
}

// ---------------------------------------------------------------------------
// PAC assembly.

inline void Decoder::SendPacToPlugInsNow() {
  // The packet as it was completed, also when its element was dropped (not
  // stored) or another element was built since: its own nodes, time and
  // flags. Length, Stored, Crc and Tries are still the packet's (no element
  // built since names them).
  S_APE_ELEMENT e = cur_;
  e.Type = APE_TYPE_PAC;
  // Complete: its marks, and without its data waited for no data (flag 0x04).
  e.wFlags = static_cast<uint16_t>(pacMarks_ | (pacDataExpected_ ? 0 : APE_FLAG_NO_DATA));
  if (!pacCurrent_) {
    e.Sid = pacSid_;
    e.Did = pacDid_;
    e.SetTime(pacTime_);
  }
  out_.SendElementToPlugIns(e);
}

void Decoder::PacIncomplete() {
  // The packet's own nodes and time, also when another element was built since.
  const uint8_t sid = pacSid_, did = pacDid_;
  CountGlobal(GS_PAC_INCOMPLETE);
  CountNode(did, NS_PAC_INCOMPLETE_RX);
  CountNode(sid, NS_PAC_INCOMPLETE_TX);
  SetNodeError(sid);
  SetNodeError(did);
  // Written at once: the pending entry belongs to the main decode step of
  // this word (a RECON that cuts the packet logs its own entry after it).
  Log(pacTime_, 0x20, APE_TYPE_PAC, LogNode(sid), LogNode(did));
  if (Trigger(TRIG_PAC, ELEM_PAC_START, sid, did, APE_TYPE_PAC, false, true) && cur_.Type == APE_TYPE_PAC)
    cur_.wFlags |= APE_FLAG_TRIGGER;
  ClosePacElement();
  pacOpen_ = false;
  pacExchange_ = false;
}

void Decoder::ClosePacElement() {
  const bool current = pacCurrent_;
  pacCurrent_ = false;
  const uint8_t store = pacStore_;
  pacStore_ = 0;
  if (!current) return;  // another element took its place
  if (store != 0 && cur_.Type == APE_TYPE_PAC) StoreCurrent();
  else DiscardCurrent();  // kept out of the ring, or stored already: nothing of it stays
}

[[gnu::always_inline]] inline void Decoder::PacHandOver(uint8_t code) {
  if (code == ELEM_ACK) {
    if (pacToPlugins_) SendPacToPlugIns();
    if (pacStore_ != 0) StoreCurrent();
    pacToPlugins_ = false;
    pacStore_ = 0;
    pacCurrent_ = false;
    pacExchange_ = false;
  } else if (IsOneOf<ELEM_ITT, ELEM_FBE, ELEM_NAK, ELEM_RECON, ELEM_PAC_START>(code)) {
    if (pacStore_ != 0) {
      StoreCurrent();
      pacStore_ = 0;
    }
    pacToPlugins_ = false;
    pacCurrent_ = false;
    pacExchange_ = false;
  } else if (code == ELEM_PAC_TIMEOUT) {
    pacToPlugins_ = false;
  }
}

[[gnu::always_inline]] inline void Decoder::PacStart(uint8_t sid) {
  pacToPlugins_ = false;
  pacOpen_ = true;
  pacHeaderSeen_ = false;
  pacLength_ = 0;
  pacIndex_ = 0;
  pacDataExpected_ = false;
  ackSeen_ = false;
  pacStore_ = 0;
  pacSid_ = sid;
  pacDid_ = 0;
  pacHeaderLength_ = 0;
  pacTime_ = time_;
  pacExchange_ = true;
  if (apeOn_) {
    StorePending();
    if (Recorded(APE_TYPE_PAC)) {
      if (!filters_.pacFilterActive) {
        pacStore_ = 2;
      } else if (filters_.pacSender[sid]) {
        pacStore_ = filters_.pacFilterAnd ? 1 : 2;
      } else {
        pacStore_ = filters_.pacFilterAnd ? 0 : 1;
      }
    }
  }
  // A trigger mark set earlier in this word stays (as with every element
  // built; a stored or discarded element leaves no mark behind). PacStore
  // alone lets a packet into the ring: one that it keeps out is assembled
  // all the same, but never pending (its Type is 0), so that no word that
  // stores the pending element before its header (an EXTIN, an ITT
  // time-out, a flush at a time wrap) stores it.
  cur_.Type = static_cast<uint16_t>(pacStore_ != 0 ? APE_TYPE_PAC : 0);
  cur_.wFlags &= APE_FLAG_TRIGGER;
  cur_.SetTime(time_);
  cur_.wFlags |= APE_FLAG_INCOMPLETE;
  pacCurrent_ = true;
  cur_.Sid = sid;
  cur_.Did = 0;
  cur_.Length = 0;
  cur_.Stored = 0;
  cur_.Crc = 0;
  cur_.Tries = static_cast<uint16_t>(std::min<uint32_t>(tries_[sid] + 1u, 0xFFFF));
  tries_[sid] = 0;
  AleMark(ELEM_PAC_START, APE_TYPE_PAC);
  pacMarks_ = static_cast<uint16_t>(cur_.wFlags & (APE_FLAG_ALE | APE_FLAG_TRIGGER));
}

inline void Decoder::PacByte(uint8_t b) {
  if (!pacOpen_) return;
  if (pacIndex_ < pacLength_) {
    Data()[pacIndex_] = b;  // pacLength_ never exceeds the buffer
    ++pacIndex_;
    cur_.Stored = pacIndex_;
  } else if (pacCrcBytes_ == 0) {
    cur_.Crc = b;
    pacCrcBytes_ = 1;
  } else if (pacCrcBytes_ == 1) {
    cur_.Crc = static_cast<uint16_t>(cur_.Crc | (b << 8));
    pacCrcBytes_ = 2;
    PacComplete();
  }
}

[[gnu::always_inline]] inline void Decoder::PacHeader(const S_RAW_ELEMENT& w) {
  // A header belongs to the packet whose start came before it; without one
  // it changes nothing (a finished packet waiting for its ACK keeps its
  // receiver, and nothing is counted).
  if (!pacOpen_) return;
  pacHeaderSeen_ = true;
  const uint8_t did = w.Data;
  const uint8_t c1 = static_cast<uint8_t>(w.Word & 0xFF);
  const uint8_t c2 = static_cast<uint8_t>(w.Word >> 8);
  if (filters_.pacFilterActive && pacStore_ < 2 && !filters_.pacReceiver[did]) pacStore_ = 0;
  cur_.Did = did;
  pacDid_ = did;
  pacIndex_ = 0;
  pacCrcBytes_ = 0;
  ackNodesKnown_ = true;
  // The length as a 16-bit count: a short header's count byte above the page
  // size gives 256 or more, which no page of the run can hold.
  const uint16_t len = c1 != 0 ? static_cast<uint16_t>(settings_.pageSize - c1) : static_cast<uint16_t>(512 - c2);
  if (settings_.circlink && c1 != 0 && len >= 256 && !pageSizeReported_) {
    pageSizeReported_ = true;
    PostToMainDlg(WM_ERROR_BOX_PARAM, ids::kWrongPageSize, pacSid_);
  }
  // A length beyond the packet buffer cannot be a packet: closed at once.
  const bool bogus = len > kPacDataBufferSize;
  // A header of a long packet (up to 512 bytes) is counted with its length
  // even when the packet cannot be assembled; a wrapped short length is not.
  const bool countLength = len <= 512;
  pacLength_ = bogus ? 0 : len;
  pacHeaderLength_ = len;

  // Statistics of the header.
  const uint8_t sid = pacSid_;
  StatRunAccumulators& acc = RunAccumulators();
  if (did != 0) {
    CountGlobal(GS_PAC_DIRECTED);
    CountNode(did, NS_PAC_DIRECTED_RX);
    CountNode(sid, NS_PAC_DIRECTED_TX);
  } else {
    CountGlobal(GS_PAC_BROADCAST);
    CountNode(sid, NS_PAC_BROADCAST_TX);
  }
  if (sid != 0 && acc.nodePacsPeriod[sid] != 0xFFFFFFFFu) ++acc.nodePacsPeriod[sid];
  if (countLength) {
    if (len > kLongestShortPacket) {
      CountGlobal(GS_PAC_LONG);
      CountNode(did, NS_PAC_LONG_RX);
      CountNode(sid, NS_PAC_LONG_TX);
    } else {
      CountGlobal(GS_PAC_SHORT);
      CountNode(did, NS_PAC_SHORT_RX);
      CountNode(sid, NS_PAC_SHORT_TX);
    }
    if (did != 0) {
      CountGlobal(GS_TRAFFIC_DIRECTED, len);
      CountNode(did, NS_TRAFFIC_DIR_RX, len);
      CountNode(sid, NS_TRAFFIC_DIR_TX, len);
      acc.periodDirected += len;
      acc.nodeDirRx[did] += len;
      acc.nodeDirTx[sid] += len;
    } else {
      CountGlobal(GS_TRAFFIC_BROADCAST, len);
      CountNode(sid, NS_TRAFFIC_BC_TX, len);
      acc.periodBroadcast += len;
      acc.nodeBcTx[sid] += len;
    }
  }

  cur_.Length = len;
  if (bogus) {
    PacIncomplete();
    return;
  }
  if (!pacDataOff_ && filters_.pacDataOn) {
    pacDataExpected_ = true;
    if (c1 != 0) PacByte(c2);  // a short header's second byte is the first data byte
  } else {
    if (pacCurrent_) cur_.wFlags = static_cast<uint16_t>((cur_.wFlags & ~APE_FLAG_INCOMPLETE) | APE_FLAG_NO_DATA);
    pacOpen_ = false;
  }
  // The packet's header acts on the packet only: an element built since its
  // start (an EXTIN) is left as it is.
  if (Trigger(TRIG_PAC, ELEM_PAC_HEADER, sid, did, APE_TYPE_PAC)) {
    pacMarks_ |= APE_FLAG_TRIGGER;
    if (pacCurrent_ && cur_.Type == APE_TYPE_PAC) cur_.wFlags |= APE_FLAG_TRIGGER;
  }
  // Complete without data: handed over with its mark, a broadcast at once.
  if (!pacOpen_) {
    if (did == 0) SendPacToPlugIns();
    else pacToPlugins_ = true;
  }
  if (pacStore_ == 0 && pacCurrent_) DiscardCurrent();  // its trigger mark goes with it
}

[[gnu::always_inline]] inline void Decoder::PacData(const S_RAW_ELEMENT& w) {
  flushCount_ = 0;
  if (!pacOpen_ || !pacHeaderSeen_) return;  // no data before the packet's header
  if (pacLength_ - pacIndex_ >= 3) {
    // All three bytes are packet data.
    Data()[pacIndex_] = w.Data;
    Data()[pacIndex_ + 1u] = static_cast<uint8_t>(w.Word & 0xFF);
    Data()[pacIndex_ + 2u] = static_cast<uint8_t>(w.Word >> 8);
    pacIndex_ = static_cast<uint16_t>(pacIndex_ + 3);
    cur_.Stored = pacIndex_;
    return;
  }
  PacByte(w.Data);
  PacByte(static_cast<uint8_t>(w.Word & 0xFF));
  PacByte(static_cast<uint8_t>(w.Word >> 8));
}

void Decoder::PacComplete() {
  // The packet's own nodes and time: an element built since its start (an
  // EXTIN) is not the packet, and the packet's end leaves it as it is. The
  // length, data and checksum bytes are the packet's (no element built
  // since names them).
  const uint16_t n = std::min<uint16_t>(cur_.Length, kPacDataBufferSize);
  const uint16_t crc = CalcPacCrcInPlace(pacSid_, pacDid_, cur_.Length,
                                         std::span(pacBuffer_).first(kPacCrcHeadRoom + n), settings_.pageSize);
  pacOpen_ = false;
  if (crc != cur_.Crc) [[unlikely]] {
    PacCrcError();
    return;
  }
  // No element but a packet carries flag 0x08: also when another element
  // took the packet's place, clearing it changes nothing of that element.
  cur_.wFlags &= static_cast<uint16_t>(~APE_FLAG_INCOMPLETE);
  PacEnd(false);
  // Handed over with the mark its end may have set.
  if (pacDid_ == 0) SendPacToPlugIns();
  else pacToPlugins_ = true;
}

void Decoder::PacCrcError() {
  const uint8_t sid = pacSid_, did = pacDid_;
  if (pacCurrent_ && cur_.Type == APE_TYPE_PAC)
    cur_.wFlags = static_cast<uint16_t>((cur_.wFlags & ~APE_FLAG_INCOMPLETE) | APE_FLAG_CRC_ERROR);
  CountGlobal(GS_CRC_ERROR);
  CountNode(did, NS_CRC_ERROR_RX);
  CountNode(sid, NS_CRC_ERROR_TX);
  SetNodeError(sid, false);
  SetNodeError(did, false);
  LogPending(pacTime_, 0x40, APE_TYPE_PAC, LogNode(sid), LogNode(did));
  out_.Sound(SOUND_CRC_ERROR);
  RequestAlarmEvent(run_, ALARM_CRC_ERROR);
  PacEnd(true);
}

inline void Decoder::PacEnd(bool crcError) {
  // The packet keeps the mark for its hand-over; of the elements only its
  // own takes it (one kept out of the ring was dropped at its header).
  if (Trigger(TRIG_PAC, ELEM_PAC_DATA, pacSid_, pacDid_, APE_TYPE_PAC, false, false, crcError)) {
    pacMarks_ |= APE_FLAG_TRIGGER;
    if (pacCurrent_ && cur_.Type == APE_TYPE_PAC) cur_.wFlags |= APE_FLAG_TRIGGER;
  }
}

// ---------------------------------------------------------------------------
// Main decode.

[[gnu::always_inline]] inline void Decoder::AckNak(const S_RAW_ELEMENT& w, uint16_t type) {
  const uint8_t d = w.Data;
  const bool ack = type == APE_TYPE_ACK;
  if (cur_.Type == APE_TYPE_FBE) cur_.Sid = d;
  StorePending();
  CountGlobal(ack ? GS_ACK : GS_NAK);
  CountNode(d, ack ? NS_ACK_RX : NS_NAK_RX);
  if (ackSender_ != 0) CountNode(ackSender_, ack ? NS_ACK_TX : NS_NAK_TX);
  if (fbeOpen_) CountNode(d, NS_FBE_TX);
  ackReceiver_ = d;
  if (Recorded(type)) {
    NewElement(type, APE_FLAG_TRIGGER);
    cur_.Did = ackNodesKnown_ ? d : 0;
    cur_.Sid = ackNodesKnown_ ? ackSender_ : 0;
    AleMark(w.Code);
  }
  if (!ack && Trigger(TRIG_NAK, ELEM_NAK, ackSender_, d, APE_TYPE_NAK) && cur_.Type == APE_TYPE_NAK)
    MarkCurrentIfRecorded();
  fbeOpen_ = false;
  ackSeen_ = true;
  ackNodesKnown_ = false;
}

[[gnu::always_inline]] inline void Decoder::MainDecode(const S_RAW_ELEMENT& w, uint8_t code) {
  const uint8_t d = w.Data;
  switch (code) {
    case ELEM_ITT: {
      const uint8_t sid = afterRecon_ ? d : prevDid_;
      StorePending();
      CountGlobal(GS_ITT);
      CountNode(d, NS_ITT_RX);
      if (Recorded(APE_TYPE_ITT)) {
        NewElement(APE_TYPE_ITT, APE_FLAG_TRIGGER);
        cur_.Did = d;
        cur_.Sid = sid;
        AleMark(code);
      }
      ittSid_ = sid;
      prevDid_ = d;
      afterRecon_ = false;
      run_.blockHasTraffic = true;
      break;
    }
    case ELEM_FBE:
      ackNodesKnown_ = true;
      StorePending();
      CountGlobal(GS_FBE);
      CountNode(d, NS_FBE_RX);
      if (Recorded(APE_TYPE_FBE) && (!filters_.fbeFilterActive || filters_.fbeReceiver[d])) {
        NewElement(APE_TYPE_FBE, 0);
        cur_.Did = d;
        cur_.Sid = prevDid_;
        AleMark(code);
      }
      if (Trigger(TRIG_FBE, code, prevDid_, d, APE_TYPE_FBE) && cur_.Type == APE_TYPE_FBE) MarkCurrentIfRecorded();
      ackSender_ = d;
      fbeOpen_ = true;
      run_.blockHasTraffic = true;
      break;
    case ELEM_ACK:
      AckNak(w, APE_TYPE_ACK);
      run_.blockHasTraffic = true;
      break;
    case ELEM_NAK:
      AckNak(w, APE_TYPE_NAK);
      run_.blockHasTraffic = true;
      break;
    case ELEM_RECON: {
      StorePending();
      CountGlobal(GS_RECON);
      const bool fired = Trigger(TRIG_RECON, code, 0, 0, APE_TYPE_RECON);
      if (Recorded(APE_TYPE_RECON)) {
        NewElement(APE_TYPE_RECON, APE_FLAG_TRIGGER);
        if (fired) cur_.wFlags |= APE_FLAG_TRIGGER;
        StoreCurrent();
      }
      prevDid_ = 0;
      ittSid_ = 0;
      afterRecon_ = true;
      ReconNodeEvents();
      run_.blockHasTraffic = true;
      break;
    }
    case ELEM_PAC_START:
      PacStart(d);
      run_.blockHasTraffic = true;
      break;
    case ELEM_ITT_TIMEOUT:
      if (!afterRecon_) prevDid_ = ittSid_;
      CountGlobal(GS_ITT_TIMEOUT);
      CountNode(d, NS_ITT_TIMEOUT_RX);
      if (cur_.Type != APE_TYPE_ITT) StorePending();
      if (Recorded(APE_TYPE_ITT)) {
        if (cur_.Type != APE_TYPE_ITT) {
          NewElement(APE_TYPE_ITT, APE_FLAG_TRIGGER);
          cur_.Sid = prevDid_;
          cur_.Did = d;
        }
        cur_.wFlags |= APE_FLAG_TIMEOUT;
        AleMark(code);
      }
      if (Trigger(TRIG_ITT_TIMEOUT, code, prevDid_, d, APE_TYPE_ITT) && cur_.Type == APE_TYPE_ITT)
        MarkCurrentIfRecorded();
      if (Recorded(APE_TYPE_ITT)) StoreCurrent();
      IttTimeoutNodeEvents();
      run_.blockHasTraffic = true;
      break;
    case ELEM_NAK_TIMEOUT:
    case ELEM_ACK_TIMEOUT:
    case ELEM_PAC_TIMEOUT:
    case ELEM_FBE_TIMEOUT:
      Timeout(w, code);
      break;
    case ELEM_UNKNOWN_TIMEOUT:
      if (elementCount_ > 5) {
        CountGlobal(GS_UNKNOWN_TIMEOUT);
        LogPending(time_, 0x80, APE_TYPE_UNKNOWN);
      }
      break;
    case ELEM_NODE_INTO_NET:
      NodeInto(d);
      break;
    case ELEM_NODE_OUT_OF_NET:
      NodeOut(d);
      break;
    case ELEM_ITT_FIRST_NODE:
      CountGlobal(GS_ITT_FIRST_NODE);
      FirstNode(d);
      run_.blockHasTraffic = true;
      break;
    case ELEM_ITT_DID_ERROR:
      ittDidPending_ = true;
      rareSteps_ = true;
      ittDidTime_ = time_;
      break;
    case ELEM_FBE_DID_ERROR:
      fbeDidPending_ = true;
      rareSteps_ = true;
      fbeDidTime_ = time_;
      ackSender_ = 0;
      break;
    case ELEM_ALERTBURST:
      AlertBurstWord(d);
      break;
    case ELEM_UNKNOWN_START:
      StorePending();
      UnknownStart(d);
      break;
    case ELEM_EXTIN_CHANGE:
      Extin(d);
      break;
    case ELEM_TIME_WRAP:
      out_.TimeWrap();  // moves the time base, runs the schedule and WrapFlush
      base_ = run_.clock.Base();
      apeOnStale_ = true;    // a timed recording may start or end
      break;
    case ELEM_DATALOST:
      CountGlobal(GS_DATALOST);
      g_bDataOverflowSeen.store(1, std::memory_order_relaxed);
      LogPending(time_, 0x200);
      out_.Sound(SOUND_DATA_LOST);
      pacOpen_ = false;
      break;
    case ELEM_NO_ACTIVITY:
      NoActivityWord();
      break;
    case ELEM_AUTO_ENABLE:
    case ELEM_AUTO_DISABLE:
      AutoEnableDisable(code, d);
      break;
    case ELEM_PAC_HEADER:
      PacHeader(w);
      break;
    case ELEM_PAC_DATA:
      PacData(w);
      break;
    case ELEM_META:
      out_.MetaWord(w);
      base_ = run_.clock.Base();
      apeOnStale_ = true;
      break;
    case ELEM_BITRATE:
      BitRate(w.Word);
      break;
    case ELEM_EXTENDER_BOX:
      ExtenderBox(w.Word);
      break;
    case ELEM_FILE_SETTING:
      break;
    default:
      if (code >= 0xF4) break;  // no effect (0xFF: an ignored word)
      CountGlobal(GS_FPGA_ERROR);
      g_bFpgaErrorSeen.store(1, std::memory_order_relaxed);
      out_.Sound(SOUND_FPGA_ERROR);
      RequestAlarmEvent(run_, ALARM_FPGA_ERROR);
      break;
  }
  if (IsOneOf<ELEM_ITT, ELEM_ITT_TIMEOUT, ELEM_FBE, ELEM_ACK, ELEM_NAK, ELEM_PAC_START, ELEM_NO_ACTIVITY>(code)) {
    aleMark_ = false;
  }
}

// ---------------------------------------------------------------------------
// Settings followed during a run.

void FollowParameters(DecoderFilters& f, const S_PARAMETERS& p) {
  f.generation = ParametersGeneration();
  f.recordFilter = p.ApeRecordFilter;
  f.pacFilterActive = p.PacFilterActive != 0;
  f.pacFilterAnd = p.PacFilterAnd != 0;
  f.fbeFilterActive = p.FbeFilterActive != 0;
  for (int n = 0; n < 256; ++n) {
    f.pacSender[n] = p.PacSenderIds[n] != 0;
    f.pacReceiver[n] = p.PacReceiverIds[n] != 0;
    f.fbeReceiver[n] = p.FbeReceiverIds[n] != 0;
  }
  f.fbeTimeoutIsError = p.FbeTimeoutIsError != 0;
  f.netMapDataSel = p.NetMapDataSel;
}

void Decoder::FollowSettings() {
  if (ParametersGeneration() != filters_.generation) FollowParameters(filters_, g_Parameters);
}

// ---------------------------------------------------------------------------
// Hooks of the data fetch thread.

namespace {

// The settings of the run; the caller holds ParamsMutex.
DecoderFilters FiltersOf(const DecodeRun& run, const S_PARAMETERS& p) {
  DecoderFilters f;
  FollowParameters(f, p);
  f.pacDataOn = run.online ? p.PacDataOn != 0 : run.settings.pacDataCapture;
  if (run.online) f.expectedBitRate = static_cast<int>(p.BitRateIndex);
  else f.expectedBitRate = run.settings.bitRatePresent ? static_cast<int>(run.settings.bitRateIndex) : -1;
  return f;
}

void StartDecoder(DecodeRun& run, const DecoderFilters& filters) {
  run.clock.ResetOffset();
  run.trigger.ResetPostTriggerCount();
  ResetRunAccumulators();
  assert(run.outputs != nullptr);
  run.decoder = std::make_shared<Decoder>(run, *run.outputs, filters);
}

}  // namespace

void DecoderStartRun(DecodeRun& run) {
  DecoderFilters filters;
  {
    std::lock_guard lock(ParamsMutex());
    filters = FiltersOf(run, g_Parameters);
  }
  StartDecoder(run, filters);
}

void DecodeElement(DecodeRun& run, const S_RAW_ELEMENT& word) {
  if (!run.decoder) DecoderStartRun(run);
  run.decoder->Decode(word);
}

namespace {

// The block's words, with or without a triggered recording that may act,
// with or without the trigger pane's test at every word, and with the
// decoder synchronised or maybe not.
template <bool kTriggeredRecording, bool kPaneEachWord, bool kSynced>
void DecodeWords(DecodeRun& run, Decoder& decoder, const S_DRV_DATA_BLOCK& block) {
  const std::size_t words = block.WholeWords();
  for (std::size_t i = 0; i < words; ++i) {
    // Packet data that only fills the open packet is taken in one loop (it
    // logs, triggers and stores nothing); a triggered recording sees every word.
    if (!kTriggeredRecording && block.Payload[i * kRawElementSize] == ELEM_PAC_DATA) {
      i = decoder.PacDataRun<kSynced>(block, i, words);
      if (i == words) break;
    }
    const S_RAW_ELEMENT word = block.WordAt(i);
    decoder.DecodeWord<kSynced>(word);
    decoder.WritePendingLog();
    // The trigger pane only changes when the flag and the pane disagree. A
    // trigger's state moves word by word only in a triggered recording (to
    // the file, or to the monitor at its stores); otherwise the block's end
    // is soon enough.
    if ((kTriggeredRecording || kPaneEachWord) &&
        (g_bTriggerOccurred.load(std::memory_order_relaxed) != 0) != run.trigger.PaneShown())
      RefreshTriggerIndicator(run);
    if (kTriggeredRecording)
      run.trigger.KeepRecordFileState(
          HandleTriggeredRecordingElement(run.record, run.online, run.clock, run.trigger.State(), word));
  }
  if ((g_bTriggerOccurred.load(std::memory_order_relaxed) != 0) != run.trigger.PaneShown())
    RefreshTriggerIndicator(run);
}

}  // namespace

void FixDecodingSettings(DecodeRun& run, const DecodingSettings& settings, uint64_t ittCaptureGeneration) {
  run.settings = settings;
  run.ittCaptureGeneration = ittCaptureGeneration;
}

void UseDecoderOutputs(DecodeRun& run, IDecoderOutputs& outputs) { run.outputs = &outputs; }

void BeginDecodeBlock(DecodeRun& run) {
  run.nodeTableChanged = false;
  run.allNodesOut = false;
  run.blockHasTraffic = false;
}

std::optional<uint32_t> FollowIttCapture(DecodeRun& run) {
  // Inside the block's section: ParamsMutex is already held.
  if (!run.online || !run.decoder) return std::nullopt;
  const uint64_t generation = ParametersGeneration();
  if (generation == run.ittCaptureGeneration) return std::nullopt;
  run.ittCaptureGeneration = generation;
  const bool all = g_Parameters.IttAlwaysOn != 0;
  const bool firstNode = g_Parameters.IttFirstNodeAlwaysOn != 0;
  if (all == run.settings.captureAllItt && firstNode == run.settings.captureFirstNodeItt) return std::nullopt;
  run.settings.captureAllItt = all;
  run.settings.captureFirstNodeItt = firstNode;
  return run.decoder->TakeIttCapture(all, firstNode);
}

void DecodeBlockWords(DecodeRun& run, const S_DRV_DATA_BLOCK& block) {
  // Inside the block's section: ParamsMutex is already held.
  if (!run.decoder) StartDecoder(run, FiltersOf(run, g_Parameters));
  Decoder& decoder = *run.decoder;
  decoder.FollowSettings();
  // The trigger settings and the record file's state cannot change within
  // the section; a triggered recording that cannot act now cannot start later
  // in this block.
  const bool triggeredRecording = TriggeredRecordingMayAct(run.record, run.online);
  decoder.BeginWords();
  // The trigger pane is tested at every word in a triggered recording, and
  // when the monitor is the target of a triggered recording (read for this
  // block). A block that starts synchronised is decoded without the test of
  // the synchronisation (the blocks before it with it).
  if (triggeredRecording) DecodeWords<true, true, false>(run, decoder, block);
  else if (decoder.MonitorIsTriggerTarget()) DecodeWords<false, true, false>(run, decoder, block);
  else if (decoder.Unsynced()) DecodeWords<false, false, false>(run, decoder, block);
  else DecodeWords<false, false, true>(run, decoder, block);
  if (!triggeredRecording) KeepBaseBeforeWord(run.record, run.clock.Base());
}

void WritePendingLogEntry(DecodeRun& run) {
  if (run.decoder) run.decoder->WritePendingLog();
}

void DecoderWrapFlush(DecodeRun& run) {
  if (run.decoder) run.decoder->WrapFlush();
}

}  // namespace vx
