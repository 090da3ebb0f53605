// Engine-private: not on the include path of the windows.
// The element decoder of one run: turns element words into protocol
// elements and drives the statistics, node table, log, triggers, alarm,
// sounds and plug-ins through its outputs. Created by DecoderStartRun,
// reached through DecodeRun::decoder.
//
// Thread: the data fetch thread only, inside the block's ParamsMutex section.
#pragma once

#include <array>
#include <cstdint>

#include "core/element_stream.h"
#include "decode/decode_run.h"
#include "decode/ape_element.h"
#include "decode/ape_ring.h"
#include "decode/decoder_outputs.h"
#include "decode/trigger_evaluation.h"
#include "decode/pac_crc.h"

struct S_PARAMETERS;

namespace vx::fbe_seq {
struct SeqStep;
}  // namespace vx::fbe_seq

namespace vx {

inline constexpr uint16_t kAnyClass = 0xFF;

// Flush delay of a pending element (and of the detectors) by bit-rate
// index; an index above 9 counts as "no bit rate" (9).
uint16_t FlushDelay(uint32_t bitRateIndex);

// Settings the decoder reads per element. The recording filter, the ID
// filters, FbeTimeoutIsError and NetMapDataSel are followed during a run:
// read at its start and again at the first block after a write of
// g_Parameters (the settings generation changed). The others are fixed at
// the start of the run.
struct DecoderFilters {
  // Followed during the run.
  uint16_t recordFilter = 0xFF;      // ApeRecordFilter: element classes stored
  bool pacFilterActive = false;
  bool pacFilterAnd = false;
  bool fbeFilterActive = false;
  std::array<bool, 256> pacSender{};
  std::array<bool, 256> pacReceiver{};
  std::array<bool, 256> fbeReceiver{};
  bool fbeTimeoutIsError = false;
  uint16_t netMapDataSel = 0;
  uint64_t generation = 0;           // settings generation they were read at
  // Fixed at the start of the run.
  bool pacDataOn = true;             // the run captures packet data
  int expectedBitRate = -1;          // -1: no comparison
};

// Reads the followed settings from p; the caller holds ParamsMutex.
void FollowParameters(DecoderFilters& f, const S_PARAMETERS& p);

class Decoder {
 public:
  Decoder(DecodeRun& run, IDecoderOutputs& outputs, const DecoderFilters& filters);

  // One word, after the checks of BeginWords. Inline in decoder.cpp for its
  // word loops: other files call DecodeElement or DecodeBlockWords.
  void Decode(const S_RAW_ELEMENT& word);
  // Before a run of words (a block): waiting statistics requests are applied
  // and the recording gate is read again. Within the run the gate is read
  // again only before a word that follows a store or a move of the time base
  // (the only changes the decoder makes to what it depends on).
  void BeginWords();
  // kSynced: the decoder is known to be synchronised (it stays so for the
  // rest of the run once it is).
  template <bool kSynced = false>
  void DecodeWord(const S_RAW_ELEMENT& word);
  // A run of packet-data words from words[i] on that only fill the open
  // packet (three data bytes each, none completing it): the words are taken
  // in one loop, with the effects Decode would have on each. Returns the
  // index of the first word not taken (i when none is).
  // Inline: the packet's last words (fewer than three bytes left) and words
  // the packet does not take return at once.
  template <bool kSynced = false>
  std::size_t PacDataRun(const S_DRV_DATA_BLOCK& block, std::size_t i, std::size_t words) {
    if ((!kSynced && unsynced_) || noActivity_ || !pacOpen_ || pacLength_ - pacIndex_ < 3) return i;
    return PacDataRunWords(block, i, words);
  }
  // After each element: the pending log entry.
  void WritePendingLog() {
    if (logPending_) WriteLogNow();
  }
  // On every time wrap, after the time base moved.
  void WrapFlush();
  // At the start of a block (ParamsMutex held): the followed settings are
  // read again when g_Parameters was written since they were last read.
  void FollowSettings();
  // Online: the ITT captures changed in the settings during the run. The
  // decoder takes them and returns the event mask the adapter is to get
  // (the extender box state kept).
  uint32_t TakeIttCapture(bool all, bool firstNode);

  const DecoderFilters& Filters() const { return filters_; }
  // The token hold time of every node (ITT time difference, ticks).
  const std::array<uint32_t, 256>& IttDiffs() const { return ittDiff_; }

  const S_APE_ELEMENT& Current() const { return cur_; }
  uint64_t ElementCount() const { return elementCount_; }
  bool Unsynced() const { return unsynced_; }
  uint16_t Tries(uint8_t node) const { return tries_[node]; }

  // A triggered recording into the protocol monitor (as read for this run of words).
  bool MonitorIsTriggerTarget() const { return storeSettings_.triggerActive && storeSettings_.triggerTarget == 1; }

  // Node-table hooks of the fetch thread.
  void RecordedNodeState(uint8_t node, uint16_t state);
  void RecordedNodeListEnd();

 private:
  // decoder.cpp
  // PacDataRun with room for at least one word in the open packet.
  std::size_t PacDataRunWords(const S_DRV_DATA_BLOCK& block, std::size_t i, std::size_t words);
  // The word's time and element count (decoder.cpp, inline for the word
  // step); Stamp also returns the code the word is taken as.
  template <uint8_t kCode>
  void StampKnown(const S_RAW_ELEMENT& w);
  uint8_t Stamp(const S_RAW_ELEMENT& w);
  // A word of a code of a sound exchange, its steps taken with the code
  // known; TakeKnown takes the word when its code is one of those given (tested
  // in their order).
  template <uint8_t kCode>
  void KnownWord(const S_RAW_ELEMENT& w);
  template <uint8_t kCode, uint8_t... kRest>
  bool TakeKnown(uint8_t code, const S_RAW_ELEMENT& w);
  void UpdateApeOn();
  void ApeTimedStateChanged(uint32_t state);
  bool Recorded(uint16_t type) const { return (recorded_ & type) != 0; }
  void StorePending();
  void StoreCurrent();
  // Every step of a store (StoreCurrent takes the common one), and the
  // common store of a PAC.
  [[gnu::noinline]] void StoreCurrentSteps();
  [[gnu::noinline]] void StoreCurrentPacket();
  void StoredQuickly();
  // storeRing_ and storeSettings_ as they are now.
  void ReadStoreSettings();
  void DiscardCurrent() { cur_.Type = 0; cur_.wFlags = 0; }
  void NewElement(uint16_t type, uint16_t keepFlags);
  void Log(uint64_t time, uint32_t type, uint16_t p1 = 0, uint16_t p2 = 0, uint16_t p3 = 0);
  void LogPending(uint64_t time, uint32_t type, uint16_t p1 = 0, uint16_t p2 = 0, uint16_t p3 = 0);
  void WriteLogNow();
  // Evaluates a trigger event; filter is the element classes of the event's
  // recording filter condition (kAnyClass: any class recorded). A firing
  // event plays the trigger sound and raises the trigger alarm event. Inline:
  // while no trigger can fire nothing more is done.
  bool Trigger(int event, uint8_t code, uint8_t sid, uint8_t did, uint16_t filter, bool timeout = false,
               bool incomplete = false, bool crc = false) {
    return triggersMayFire_ && EvaluateTrigger(event, code, sid, did, filter, timeout, incomplete, crc);
  }
  bool EvaluateTrigger(int event, uint8_t code, uint8_t sid, uint8_t did, uint16_t filter, bool timeout,
                       bool incomplete, bool crc);
  // Marks the current element when it is recorded (trigger mark).
  void MarkCurrentIfRecorded();
  // An element just built that carries the ALE mark: ALE flag and the
  // alert-burst trigger event.
  void AleMark(uint8_t code) {
    if (aleMark_) AleMarkNow(code, cur_.Type);
  }
  // The same for an element whose class is type.
  void AleMark(uint8_t code, uint16_t type) {
    if (aleMark_) AleMarkNow(code, type);
  }
  void AleMarkNow(uint8_t code, uint16_t type);
  // The steps of the word order for a code other than packet data, after
  // the synchronisation.
  void WordSteps(const S_RAW_ELEMENT& w, uint8_t code);
  void MainDecode(const S_RAW_ELEMENT& w, uint8_t code);
  // A state in which the rare steps of the word order (4 to 8) act: no
  // activity, an unknown sequence open, an alert burst or a DID error
  // pending, a reconfiguration cause being tracked.
  bool RareStepsMayAct() const {
    return noActivity_ || unkOpen_ || abPending_ || ittDidPending_ || fbeDidPending_ || rcState_ != 0;
  }
  void PacIncomplete();
  // The complete packet to the plug-ins that take elements (read per run of
  // words).
  void SendPacToPlugIns() {
    if (plugInsTakeElements_) SendPacToPlugInsNow();
  }
  void SendPacToPlugInsNow();
  // The packet leaves the current element: stored when PacStore says so,
  // else discarded; an element that took its place is not touched.
  void ClosePacElement();
  void PacHandOver(uint8_t code);
  void PacStart(uint8_t sid);
  void PacHeader(const S_RAW_ELEMENT& w);
  void PacData(const S_RAW_ELEMENT& w);
  // Inline: the last words of every packet take it byte by byte.
  [[gnu::always_inline]] inline void PacByte(uint8_t b);
  // The packet's second checksum byte: its check and end; the end of one
  // whose checksum is wrong out of line.
  void PacComplete();
  [[gnu::noinline]] void PacCrcError();
  // After the check: the trigger event.
  void PacEnd(bool crcError);
  void AckNak(const S_RAW_ELEMENT& w, uint16_t type);
  void Timeout(const S_RAW_ELEMENT& w, uint8_t code);
  void Extin(uint8_t bits);
  void AutoEnableDisable(uint8_t code, uint8_t named);
  void SetNodeError(uint8_t node, bool markChanged = true);

  // detectors.cpp
  void UnknownFlush(uint8_t code);
  void UnknownFlushNow(uint8_t code);
  void AlertResolve(uint8_t code, uint8_t data);
  void DidResolve(uint8_t code, uint8_t data);
  // The extended time-out check, for the codes that move it (a
  // reconfiguration starts it, a token pass measures, FBE, ACK, NAK and a
  // packet start reset it). Inline: only a token pass needs more than the
  // state's next value, and only one that measures or starts a measurement
  // more than the last receiver.
  void ExtTimeout(uint8_t code, uint8_t data) {
    if (code != ELEM_ITT) extState_ = code == ELEM_RECON ? 1 : 0;
    else if (extState_ == 0 && data != lastIttDid_) lastIttDid_ = data;
    else ExtTimeoutAtPass(data);
  }
  void ExtTimeoutAtPass(uint8_t data);
  // The FBE sequence check at a word: its table's moves and starts inline
  // (decoder.cpp, for the word step), the other actions (errors, resets,
  // wraps) in FbeSeqOtherAction (detectors.cpp).
  void FbeSequenceStep(const S_RAW_ELEMENT& w, uint8_t code);
  void FbeSeqOtherAction(const fbe_seq::SeqStep& s);
  void FbeSeqError(uint16_t add, uint16_t expected, bool node, bool alarm);
  // A code other than an FBE (an FBE only sets fbeJustSeen_ and fbeTarget_,
  // in the word step). In decoder.cpp, inline for the word step.
  void AbortTracking(uint8_t code, uint8_t data);
  void AbortRotation();
  void DetectorWraps();
  void AlertBurstWord(uint8_t data);
  void UnknownStart(uint8_t data);

  // node_events.cpp
  void Activity(uint8_t code);
  void ReconCause(uint8_t code, uint8_t data);
  // A code other than a token pass or an FBE while a difference is pending.
  void IttDifference(uint8_t code);
  // IttDifference for a token pass or an FBE (inline for the word step).
  void IttDifferenceAtPass(uint8_t code, uint8_t data) {
    if (ittDiffPending_ && ittDiff_[ittDiffNode_] == 0) {
      const uint32_t diff = static_cast<uint32_t>(time_ - ittDiffStart_);
      ittDiff_[ittDiffNode_] = diff;
      if (ittDiffNode_ != 0 && liveClass_[ittDiffNode_] == 3) liveHoldSum_ += diff;
    }
    if (code == ELEM_ITT) {
      ittDiffStart_ = time_;
      ittDiffNode_ = data;
      ittDiffPending_ = true;
    } else {
      ittDiffPending_ = false;
    }
  }
  void NoActivityWord();
  void NodeInto(uint8_t n);
  void NodeOut(uint8_t n);
  void NodeMoved(uint8_t n, uint32_t logType);
  void ReconNodeEvents();
  void IttTimeoutNodeEvents();
  void FirstNode(uint8_t d);
  // liveClass_, liveActive_ and liveHoldSum_ from the live node table (see
  // nodesStale_).
  void ReadLiveNodeClasses();
  // Every token hold time back to 0.
  void ClearIttDiffs() {
    ittDiff_.fill(0);
    liveHoldSum_ = 0;
  }
  // holdSum: the token hold times of the active nodes (net built).
  void RotationRows(uint64_t holdSum);
  void ExtenderBox(uint16_t state);
  void BitRate(uint16_t code);
  void MarkReconfiguring(uint8_t r);
  void SetEventMask();
  uint32_t EventMask() const;

  DecodeRun& run_;
  IDecoderOutputs& out_;
  DecoderFilters filters_;
  DecodingSettings settings_;
  uint16_t flushDelay_;

  // The word at hand.
  uint64_t time_ = 0;
  // The run's time base, read at the start of a run of words and again after
  // a word that moves it (a time wrap, a start time).
  uint64_t base_ = 0;

  // Synchronisation and gate.
  bool unsynced_ = true;
  uint16_t tick_ = 0;
  uint64_t elementCount_ = 0;
  bool apeOn_ = false;
  // The element classes recorded now: the recording filter while apeOn_,
  // else none (set with apeOn_; the filter changes only before BeginWords).
  uint16_t recorded_ = 0;
  bool apeOnStale_ = false;  // a store or a time-base move since apeOn_ was read
  // The run's ring (replaced only while no run is active) and its trigger
  // settings, read at the start of a run of words (they change only between
  // blocks) and before a flush at a time wrap.
  ApeRing* storeRing_ = nullptr;
  // storeRing_ while a store cannot end the recording (null otherwise): the
  // ring of StoreCurrent's common store.
  ApeRing* storePlainRing_ = nullptr;
  ApeStoreSettings storeSettings_{};
  // A store may end the recording: a full ring in stop mode, the end of a
  // triggered recording into the monitor (read with the settings).
  bool storeMayEndRecording_ = false;
  bool triggersMayFire_ = true;  // TriggersMayFire, read with the outputs' flags
  bool plugInsTakeElements_ = true;  // IDecoderOutputs::PlugInsTakeElements, read with them
  uint32_t lastTimedState_ = 0;

  // Current element and its data buffer (allocated once per run): the
  // packet's data, after room for its header (checksum in place), and room
  // after it that the packet-data runs may overwrite (their stores of four
  // words' data take 16 bytes).
  S_APE_ELEMENT cur_{};
  static constexpr std::size_t kPacRunSlack = 16;
  std::array<uint8_t, kPacCrcHeadRoom + kPacDataBufferSize + kPacRunSlack> pacBuffer_{};
  uint8_t* Data() { return pacBuffer_.data() + kPacCrcHeadRoom; }
  uint16_t flushCount_ = 0;

  // Token and acknowledge context.
  uint8_t prevDid_ = 0, ittSid_ = 0;
  bool afterRecon_ = false;
  uint8_t ackSender_ = 0, ackReceiver_ = 0;
  bool ackNodesKnown_ = false, fbeOpen_ = false, ackSeen_ = true;

  // PAC assembly.
  bool pacOpen_ = false;
  // The open packet's header came: its data words are taken only after it.
  bool pacHeaderSeen_ = false;
  uint8_t pacSid_ = 0;
  uint16_t pacLength_ = 0, pacIndex_ = 0;
  uint8_t pacCrcBytes_ = 0;
  bool pacDataExpected_ = false, pacDataOff_ = false;
  uint8_t pacStore_ = 0;
  bool pacToPlugins_ = false, pageSizeReported_ = false;
  // The packet of the last PAC start is still the current element (no other
  // element built, not handed over or closed since).
  bool pacCurrent_ = false;
  // The packet's exchange is open: from its start to the ACK or NAK, or to
  // the next token pass, FBE, RECON or PAC start (or its close).
  bool pacExchange_ = false;
  uint8_t pacDid_ = 0;
  uint64_t pacTime_ = 0;
  uint16_t pacHeaderLength_ = 0;  // the length its header gave (0 before the header)
  // The packet's own marks (alert burst, trigger), also when its element was
  // kept out of the ring or another element took its place.
  uint16_t pacMarks_ = 0;

  uint8_t extinPrev_ = 3;

  // RareStepsMayAct as it may be: set with every state that makes it true,
  // read again after the rare steps acted (a word that ends such a state
  // may leave it set until then).
  bool rareSteps_ = true;

  // Pending log entry.
  LogRecord pendingLog_{};
  bool logPending_ = false;

  // Detectors.
  bool abPending_ = false;
  uint64_t abTime_ = 0;
  uint8_t abBits_ = 0, abType_ = 0;
  bool aleMark_ = false;
  bool unkOpen_ = false, unkAlert_ = false;
  uint64_t unkTime_ = 0, reconTime_ = 0;
  uint8_t unkSid_ = 0;
  uint16_t unkWraps_ = 0;
  bool ittDidPending_ = false, fbeDidPending_ = false;
  uint64_t ittDidTime_ = 0, fbeDidTime_ = 0;
  uint8_t extState_ = 0, extNode_ = 0, lastIttDid_ = 0;
  uint64_t extStart_ = 0;
  bool extReported_ = false;
  bool fbeCheckOn_ = false;
  uint8_t fbeSeqState_ = 0;
  uint16_t fbeSeqNode_ = 0, fbeSeqPattern_ = 0, fbeSeqWraps_ = 0;
  bool fbeJustSeen_ = false;
  uint8_t fbeTarget_ = 0;
  bool abortActive_ = true;  // some node has a countdown above 1 or a NAK quiet count
  // Nodes 1..255 that may have a countdown above 1 or a NAK quiet count, one
  // bit each: the rotation visits only these (all at the start, every node's
  // quiet count being 2).
  std::array<uint64_t, 4> abortNodes_{~uint64_t{1}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};
  std::array<uint8_t, 256> abortCountdown_{};
  std::array<uint8_t, 256> nakQuiet_{};
  std::array<uint8_t, 256> abortReceiver_{};
  std::array<uint16_t, 256> tries_{};

  // Node states and network events.
  uint8_t firstNode_ = 0;
  bool netBuilt_ = false, buildDone_ = false, changePending_ = false, noActivity_ = false;
  uint8_t rcState_ = 0, rcNode_ = 0, rcRotations_ = 0, rcPrevNode_ = 0;
  bool ittDiffPending_ = false;
  uint8_t ittDiffNode_ = 0;
  uint64_t ittDiffStart_ = 0;
  std::array<uint32_t, 256> ittDiff_{};
  uint32_t boxState_ = 0;
  uint64_t lastRotationStart_ = 0;
  bool rotationOff_ = false;
  // The live nodes' states as the rotation counts them (2, 3, else 0), read
  // again at the first rotation after they may have changed: after the
  // decoder itself changed a state, and at the start of a run of words when
  // the table was written outside the decoder since (LiveNodeStateWrites).
  // Kept with them: the active nodes (1..255) and the sum of the token hold
  // times of the nodes in state 3, moved on as the hold times change.
  std::array<uint8_t, 256> liveClass_{};
  bool nodesStale_ = true;
  uint64_t liveWritesSeen_ = 0;
  uint32_t liveActive_ = 0;
  uint64_t liveHoldSum_ = 0;
};

}  // namespace vx
