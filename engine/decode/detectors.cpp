// The protocol error detectors: alert bursts, unknown sequences, DID errors,
// extended time-outs, FBE sequences and transmission aborts.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/host.h"
#include "core/run_state.h"
#include "core/string_ids.h"
#include "decode/decoder.h"
#include "decode/fbe_sequence.h"
#include "decode/trigger_events.h"
#include "network/statistics.h"
#include "network/status_indicators.h"

namespace vx {

namespace {

using namespace fbe_seq;

// Only the codes that AlertResolve accepts come here, so the default branch stands for
// ELEM_PAC_START. A code newly added to that list without a case here would be logged as a packet.
uint16_t FrameTypeBit(uint8_t code) {
  switch (code) {
    case ELEM_ITT: case ELEM_ITT_TIMEOUT: return APE_TYPE_ITT;
    case ELEM_FBE: return APE_TYPE_FBE;
    case ELEM_ACK: return APE_TYPE_ACK;
    case ELEM_NAK: return APE_TYPE_NAK;
    default: return APE_TYPE_PAC;
  }
}

}  // namespace

// --- alert burst ----------------------------------------------------------------

void Decoder::AlertBurstWord(uint8_t data) {
  // Bursts are ignored while the element count is 5 or less. Later ones are only noted with their
  // time and bits, and AlertResolve decides at a following word what they belong to.
  if (elementCount_ <= 5) return;
  abPending_ = true;
  rareSteps_ = true;
  abTime_ = time_;
  abBits_ = data;
}

// A burst belongs to a frame or unknown sequence only when that starts at exactly the burst's
// time. A deciding code with another time drops it unreported, as a reconfiguration or no activity
// does; codes not named here leave it pending.
void Decoder::AlertResolve(uint8_t code, uint8_t data) {
  if (!abPending_) return;
  if (IsOneOf<ELEM_ITT, ELEM_FBE, ELEM_ACK, ELEM_NAK, ELEM_PAC_START, ELEM_ITT_TIMEOUT>(code)) {
    if (time_ == abTime_) {
      const uint16_t typeBit = FrameTypeBit(code);
      uint16_t sender = 0, receiver = 0;
      if (typeBit == APE_TYPE_ITT) {
        if (prevDid_ != 0) sender = LogNode(prevDid_);
        receiver = LogNode(data);
      } else if (typeBit == APE_TYPE_FBE) {
        receiver = LogNode(data);
      } else if (typeBit == APE_TYPE_PAC) {
        sender = LogNode(data);
      } else if (ackNodesKnown_) {
        receiver = LogNode(data);
      }
      CountGlobal(GS_ALERTBURST_ERROR);
      // Left set for the element built for this frame, which takes its ALE flag through AleMark.
      aleMark_ = true;
      // The burst's bits go above the low byte and the frame type is added: bits of 3 contribute
      // 768.
      Log(abTime_, 0x8, static_cast<uint16_t>(abBits_ * 256 + typeBit), sender, receiver);
      out_.Sound(SOUND_ALERTBURST);
      if (run_.record.Recording()) Trigger(TRIG_ALERTBURST, code, 0, data, kAnyClass);
      g_NetStatus.store(5, std::memory_order_relaxed);
    }
    abPending_ = false;
  } else if (code == ELEM_UNKNOWN_START) {
    if (time_ == abTime_) {
      // Nothing is reported yet. UnknownFlushNow counts, logs and sounds the alert together with
      // the sequence it belongs to.
      unkAlert_ = true;
      abType_ = APE_TYPE_UNKNOWN;
    }
    abPending_ = false;
  } else if (code == ELEM_RECON || code == ELEM_NO_ACTIVITY) {
    abPending_ = false;
  }
}

// --- unknown sequence ------------------------------------------------------------

void Decoder::UnknownStart(uint8_t data) {
  if (elementCount_ <= 5) return;
  unkTime_ = time_;
  unkWraps_ = 0;
  unkSid_ = data;
  // A sequence that begins at the very time of the last reconfiguration is not opened, so it is
  // never reported.
  unkOpen_ = unkTime_ != reconTime_;
  rareSteps_ = true;
  prevDid_ = 0;
}

// Decides whether the word ends the open sequence. It must see a new ELEM_UNKNOWN_START before
// UnknownStart does, since the flush still needs the old unkTime_ and unkSid_.
void Decoder::UnknownFlush(uint8_t code) {
  if (code == ELEM_RECON || code == ELEM_NO_ACTIVITY) {
    unkOpen_ = false;
    unkAlert_ = false;
    return;
  }
  if (!unkOpen_) return;
  if (IsOneOf<ELEM_ITT, ELEM_FBE, ELEM_ACK, ELEM_NAK, ELEM_PAC_START, ELEM_ITT_TIMEOUT, ELEM_UNKNOWN_TIMEOUT, ELEM_ALERTBURST, ELEM_UNKNOWN_START>(code)) {
    UnknownFlushNow(code);
  } else if (code == ELEM_TIME_WRAP && !settings_.captureAllItt) {
    // With no ending word, the sequence is flushed by time: a flushDelay_ of 3 reports it at the
    // third wrap. The count stops at 0xFFFF so that it cannot return to 0.
    if (unkWraps_ < 0xFFFF) ++unkWraps_;
    if (unkWraps_ >= flushDelay_) UnknownFlushNow(code);
  }
}

void Decoder::UnknownFlushNow(uint8_t code) {
  // The alert comes first because it sets aleMark_, which the unknown element built below reads.
  // Its trigger mark goes to the element current before that one.
  if (unkAlert_) {
    CountGlobal(GS_ALERTBURST_ERROR);
    Log(abTime_, 0x8, static_cast<uint16_t>(abBits_ * 256 + abType_), 0, 0);
    RequestAlarmEvent(run_, ALARM_ALERTBURST);
    out_.Sound(SOUND_ALERTBURST);
    if (Trigger(TRIG_ALERTBURST, code, 0, 0, kAnyClass)) MarkCurrentIfRecorded();
    aleMark_ = true;
    unkAlert_ = false;
  }
  CountGlobal(GS_UNKNOWN);
  SetNetStatusUnlessNoActivity(3);
  const bool timeoutWord = code == ELEM_UNKNOWN_TIMEOUT;
  const bool fired = Trigger(TRIG_UNKNOWN, code, unkSid_, 0, APE_TYPE_UNKNOWN, timeoutWord);
  if (Recorded(APE_TYPE_UNKNOWN)) {
    // The previous element has to leave cur_ before NewElement takes it over.
    StorePending();
    NewElement(APE_TYPE_UNKNOWN, 0);
    // The element carries the time the sequence began, not that of the word that ended it.
    cur_.SetTime(unkTime_);
    cur_.Sid = unkSid_;
    if (aleMark_) cur_.wFlags |= APE_FLAG_ALE;
    if (fired) cur_.wFlags |= APE_FLAG_TRIGGER;
    if (timeoutWord) cur_.wFlags |= APE_FLAG_TIMEOUT;
    StoreCurrent();
  }
  Log(unkTime_, 0x10, unkSid_);
  RequestAlarmEvent(run_, ALARM_UNKNOWN);
  out_.SendInfoToPlugIns(unkTime_);
  out_.Sound(SOUND_UNKNOWN);
  aleMark_ = false;
  unkOpen_ = false;
}

// --- DID errors ------------------------------------------------------------------

void Decoder::DidResolve(uint8_t code, uint8_t data) {
  if (code == ELEM_RECON || code == ELEM_NO_ACTIVITY) {
    ittDidPending_ = false;
    return;
  }
  if (!IsOneOf<ELEM_ITT, ELEM_FBE, ELEM_ACK, ELEM_NAK, ELEM_PAC_START, ELEM_ITT_TIMEOUT, ELEM_FBE_TIMEOUT, ELEM_ALERTBURST, ELEM_UNKNOWN_START>(code)) {
    return;
  }
  const bool ackNak = code == ELEM_ACK || code == ELEM_NAK;
  if (ittDidPending_) {
    // After a token time-out the sender is ittSid_, otherwise prevDid_. If that is 0, an ACK or
    // NAK supplies its own data byte: prevDid_ 0 and an ACK with data 32 give sender 32.
    uint8_t sender = code == ELEM_ITT_TIMEOUT ? ittSid_ : prevDid_;
    if (code != ELEM_ITT_TIMEOUT && sender == 0 && ackNak) sender = data;
    CountGlobal(GS_ITT_DID_ERROR);
    SetNetStatusUnlessNoActivity(4);
    Log(ittDidTime_, 0x400, APE_TYPE_ITT, sender != 0 ? LogNode(sender) : 0, 0);
    const bool fired = Trigger(TRIG_DID_ERROR, code, sender, 0, APE_TYPE_ITT);
    if (fired && Recorded(APE_TYPE_ITT)) {
      if (settings_.captureAllItt) {
        cur_.wFlags |= APE_FLAG_TRIGGER;
      } else {
        // Without full token capture, an element is built afterwards to carry the trigger mark. It
        // stays current, so the check below also gives it the DID error flag.
        StorePending();
        NewElement(APE_TYPE_ITT, 0);
        cur_.Sid = prevDid_;
        cur_.Did = 0;
        cur_.SetTime(ittDidTime_);
        cur_.wFlags = APE_FLAG_TRIGGER;
      }
    }
    out_.Sound(SOUND_DID_ERROR);
    RequestAlarmEvent(run_, ALARM_DID_ERROR);
    // The mark belongs to a token pass only.
    if (Recorded(APE_TYPE_ITT) && cur_.Type == APE_TYPE_ITT) {
      cur_.wFlags |= APE_FLAG_DID_ERROR;
      cur_.Did = 0;
    }
    ittSid_ = 0;
    prevDid_ = 0;
    ittDidPending_ = false;
  }
  if (fbeDidPending_) {
    uint8_t sender = prevDid_;
    if (sender == 0 && ackNak) sender = data;
    CountGlobal(GS_FBE_DID_ERROR);
    SetNetStatusUnlessNoActivity(4);
    Log(fbeDidTime_, 0x400, APE_TYPE_FBE, sender != 0 ? LogNode(sender) : 0, 0);
    const bool fired = Trigger(TRIG_DID_ERROR, code, sender, 0, APE_TYPE_FBE);
    if (Recorded(APE_TYPE_FBE) && cur_.Type == APE_TYPE_FBE) {
      if (fired) cur_.wFlags |= APE_FLAG_TRIGGER;
      cur_.wFlags |= APE_FLAG_DID_ERROR;
      cur_.Did = 0;
    }
    out_.Sound(SOUND_DID_ERROR);
    fbeDidPending_ = false;
  }
}

// --- extended time-out ---------------------------------------------------------------

void Decoder::ExtTimeoutAtPass(uint8_t d) {
  // State 1 means a reconfiguration armed the check, 2 that a measurement runs. From state 0, two
  // passes in a row to one node start it: after passes to 7 and 7, the next pass ends the
  // measurement and does not start another.
  const bool start = extState_ == 1 || (extState_ == 0 && d == lastIttDid_);
  if (extState_ == 2) {
    // Clamped before narrowing; otherwise a difference of 2^32 + 5 ticks would be classified as 5.
    const uint64_t elapsed = std::min<uint64_t>(time_ - extStart_, 0xFFFFFFFFu);
    const uint32_t cls = ClassifyTimeByBitRate(static_cast<uint32_t>(elapsed), settings_.bitRateIndex);
    if (cls != settings_.timeoutIndex) {
      Log(time_, 0x10000, 0, extNode_, static_cast<uint16_t>(cls));
      Trigger(TRIG_EXT_TIMEOUT, ELEM_ITT, extNode_, d, kAnyClass);
      // Each deviation is logged and evaluated as a trigger, but alarm, sound and message box come
      // only while extReported_ is unset.
      if (!extReported_) {
        extReported_ = true;
        RequestAlarmEvent(run_, ALARM_EXT_TIMEOUT);
        out_.Sound(SOUND_EXT_TIMEOUT);
        PostToMainDlg(WM_ERROR_BOX, ids::kDifferentExtTimeout);
      }
    }
    extState_ = 0;
  } else if (start) {
    extNode_ = d;
    extStart_ = time_;
    extState_ = 2;
  }
  lastIttDid_ = d;
}

// --- FBE sequence ----------------------------------------------------------------------

void Decoder::FbeSeqError(uint16_t add, uint16_t expected, bool node0, bool alarm) {
  // In state 0 the pattern starts afresh, otherwise it accumulates: 16 plus 2 gives 18. State and
  // node are therefore cleared only at the end, after the count and log have used them.
  fbeSeqPattern_ = fbeSeqState_ == 0 ? add : static_cast<uint16_t>(fbeSeqPattern_ + add);
  CountGlobal(GS_FBE_SEQ_ERROR);
  CountNode(static_cast<uint8_t>(fbeSeqNode_ & 0xFF), NS_FBE_SEQ_ERROR);
  Log(time_, 0x20000, fbeSeqPattern_, expected, node0 ? 0 : fbeSeqNode_);
  out_.Sound(SOUND_FBE_SEQUENCE);
  if (alarm) RequestAlarmEvent(run_, ALARM_FBE_SEQUENCE);
  fbeSeqState_ = 0;
  fbeSeqNode_ = 0;
}

void Decoder::FbeSeqOtherAction(const fbe_seq::SeqStep& s) {
  switch (s.act) {
    case SeqAct::None:
    case SeqAct::Move:
    case SeqAct::Start: break;  // taken in the word step
    case SeqAct::Error: FbeSeqError(s.pattern, s.expected, s.node0, s.alarm); break;
    case SeqAct::Reset: fbeSeqState_ = 0; break;
    case SeqAct::ResetNode0:
      fbeSeqState_ = 0;
      fbeSeqNode_ = 0;
      break;
    case SeqAct::Wrap:
      // The state is dropped when the wraps reach the flush delay: counted from 0 with a delay of
      // 4, at the fourth wrap.
      if (++fbeSeqWraps_ >= flushDelay_) fbeSeqState_ = 0;
      break;
  }
}

// --- transmission abort ------------------------------------------------------------------

// One rotation of the abort countdowns and NAK quiet counts of nodes 1..255,
// in the order of the nodes; only the nodes that may count are visited.
void Decoder::AbortRotation() {
  bool active = false;
  for (std::size_t w = 0; w < abortNodes_.size(); ++w) {
    // Finished nodes are cleared in keep while the loop runs on its own copy of the bits. Whoever
    // sets a countdown or quiet count must also set the node's bit, or it is not visited here.
    uint64_t keep = abortNodes_[w];
    for (uint64_t bits = keep; bits != 0; bits &= bits - 1) {
      const int bit = std::countr_zero(bits);
      // Word 1, bit 5 is node 69.
      const auto n = static_cast<uint8_t>(w * 64 + static_cast<std::size_t>(bit));
      // The abort is booked on the step from 2 to 1, so a countdown of 3 takes two rotations.
      // Values of 0 and 1 both mean that none is running.
      if (abortCountdown_[n] > 1 && --abortCountdown_[n] == 1) {
        const uint8_t rx = abortReceiver_[n];
        CountGlobal(GS_TRANSMISSION_ABORT);
        CountNode(n, NS_TRANSMISSION_ABORT_TX);
        CountNode(rx, NS_TRANSMISSION_ABORT_RX);
        RequestAlarmEvent(run_, ALARM_TRANSMISSION_ABORT);
        Log(time_, 0x800000, tries_[n], LogNode(n), LogNode(rx));
        abortCountdown_[n] = 0;
        tries_[n] = 0;
      }
      // The quiet count falls only while no countdown runs, starting in the rotation that books
      // the abort. A node with a quiet count of 2 and no countdown leaves the mask in the second
      // rotation.
      if (abortCountdown_[n] <= 1 && nakQuiet_[n] > 0) --nakQuiet_[n];
      if (abortCountdown_[n] <= 1 && nakQuiet_[n] == 0) keep &= ~(uint64_t{1} << bit);
    }
    abortNodes_[w] = keep;
    active |= keep != 0;
  }
  abortActive_ = active;
}

}  // namespace vx
