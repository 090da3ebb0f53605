// The decoder's rarer elements: time-outs of an acknowledgement, a packet
// or a free-buffer enquiry, changes of the external inputs, and the
// adapter's automatic enabling and disabling of element kinds.
#include "decode/decoder.h"

#include "core/run_state.h"
#include "decode/pac_crc.h"
#include "decode/trigger_events.h"
#include "network/statistics.h"
#include "network/status_indicators.h"

namespace vx {

void Decoder::Timeout(const S_RAW_ELEMENT& w, uint8_t code) {
  const uint8_t d = w.Data;
  switch (code) {
    case ELEM_NAK_TIMEOUT:
    case ELEM_ACK_TIMEOUT: {
      const bool ack = code == ELEM_ACK_TIMEOUT;
      const uint16_t type = ack ? APE_TYPE_ACK : APE_TYPE_NAK;
      CountGlobal(ack ? GS_ACK_TIMEOUT : GS_NAK_TIMEOUT);
      if (ackReceiver_ != 0) CountNode(ackReceiver_, ack ? NS_ACK_TIMEOUT_RX : NS_NAK_TIMEOUT_RX);
      if (ackSender_ != 0) CountNode(ackSender_, ack ? NS_ACK_TIMEOUT_TX : NS_NAK_TIMEOUT_TX);
      if (ack) SetNodeError(d);
      SetNodeError(ackSender_);
      SetNodeError(ackReceiver_);
      g_bTimeoutSeen.store(1, std::memory_order_relaxed);
      LogPending(time_, 0x80, type, LogNode(ackSender_), LogNode(ackReceiver_));
      const bool fired = ack ? Trigger(TRIG_ACK_TIMEOUT, code, ackSender_, ackReceiver_, APE_TYPE_ACK)
                             : Trigger(TRIG_NAK, code, ackSender_, ackReceiver_, APE_TYPE_NAK);
      if (cur_.Type == type && Recorded(type)) {
        cur_.wFlags |= APE_FLAG_TIMEOUT;
        if (fired) cur_.wFlags |= APE_FLAG_TRIGGER;
        StoreCurrent();
      } else if (fired && ack) {
        MarkCurrentIfRecorded();  // the ACK time-out marks whatever element is current
      }
      break;
    }
    case ELEM_PAC_TIMEOUT: {
      // Only for the packet of the last PAC start while its exchange is open
      // (no ACK or NAK, no token pass, FBE, RECON or PAC start since). It is
      // booked on the packet's nodes; the element is touched only while the
      // packet is still the current element.
      if (ackSeen_ || !pacExchange_) break;
      const uint8_t sid = pacSid_, did = pacDid_;
      CountGlobal(GS_PAC_TIMEOUT);
      CountNode(did, NS_PAC_TIMEOUT_RX);
      CountNode(sid, NS_PAC_TIMEOUT_TX);
      SetNodeError(sid);
      SetNodeError(did);
      SetNodeError(d);
      g_bTimeoutSeen.store(1, std::memory_order_relaxed);
      LogPending(time_, 0x80, pacHeaderLength_ <= kLongestShortPacket ? 0x200 : 0x400, LogNode(sid), LogNode(did));
      const bool isPac = pacCurrent_ && cur_.Type == APE_TYPE_PAC;
      if (isPac) cur_.wFlags |= APE_FLAG_TIMEOUT;
      if (Trigger(TRIG_PAC, code, sid, did, APE_TYPE_PAC, true) && isPac) cur_.wFlags |= APE_FLAG_TRIGGER;
      if (pacCurrent_) ClosePacElement();
      pacStore_ = 0;
      pacExchange_ = false;
      pacOpen_ = false;  // the time-out ends the packet
      break;
    }
    case ELEM_FBE_TIMEOUT: {
      CountGlobal(GS_FBE_TIMEOUT);
      if (ackSender_ != 0) {
        CountNode(ackSender_, NS_FBE_RX);
        CountNode(ackSender_, NS_FBE_TIMEOUT_RX);
      }
      CountNode(d, NS_FBE_TX);
      CountNode(d, NS_FBE_TIMEOUT_TX);
      if (filters_.fbeTimeoutIsError) {
        SetNodeError(d);
        g_bTimeoutSeen.store(1, std::memory_order_relaxed);
      }
      LogPending(time_, 0x4000000, APE_TYPE_FBE, LogNode(d), ackSender_ != 0 ? LogNode(ackSender_) : 0);
      const bool fired = Trigger(TRIG_FBE, code, d, ackSender_, APE_TYPE_FBE);
      if (cur_.Type == APE_TYPE_FBE && Recorded(APE_TYPE_FBE)) {
        cur_.wFlags |= APE_FLAG_TIMEOUT;
        if (fired) cur_.wFlags |= APE_FLAG_TRIGGER;
        cur_.Sid = d;
        StoreCurrent();
      } else {
        StorePending();
      }
      fbeOpen_ = false;
      break;
    }
    default:
      break;
  }
}

void Decoder::Extin(uint8_t bits) {
  StorePending();
  bool built = false;
  for (uint8_t input : {APE_EXTIN_TTL, APE_EXTIN_OPTO}) {
    if (((bits ^ extinPrev_) & input) == 0) continue;
    const bool high = (bits & input) != 0;
    // The opto input reports its edge inverted.
    const bool rising = input == APE_EXTIN_TTL ? high : !high;
    const uint8_t descriptor = static_cast<uint8_t>(input | (rising ? APE_EXTIN_RISING : 0));
    CountGlobal(input == APE_EXTIN_TTL ? GS_EXTIN_TTL : GS_EXTIN_OPTO);
    if (Recorded(APE_TYPE_EXTIN)) {
      if (built) StoreCurrent();
      NewElement(APE_TYPE_EXTIN, 0);
      cur_.Sid = descriptor;
      built = true;
    }
    const int event = input == APE_EXTIN_TTL ? TRIG_EXT_TTL : TRIG_EXT_OPTO;
    if (Trigger(event, ELEM_EXTIN_CHANGE, descriptor, 0, kAnyClass) && built) cur_.wFlags |= APE_FLAG_TRIGGER;
    LogPending(time_, 0x2000000, descriptor);
  }
  extinPrev_ = bits;
}

void Decoder::AutoEnableDisable(uint8_t code, uint8_t named) {
  const bool disable = code == ELEM_AUTO_DISABLE;
  CountGlobal(disable ? GS_AUTO_DISABLE : GS_AUTO_ENABLE);
  auto mark = [disable](S_STAT_ENTRY& row) {
    if (disable) StatSetMark(row, 2);
    else if (StatMark(row) != 0) StatSetMark(row, 1);
  };
  if (named == ELEM_ITT) {
    mark(g_StatGlobal[GS_ITT]);
    for (auto& node : g_StatNode) mark(node[NS_ITT_RX]);
  } else if (named == ELEM_ITT_FIRST_NODE) {
    mark(g_StatGlobal[GS_ITT_FIRST_NODE]);
    for (int n = 1; n < 256; ++n) {
      mark(g_StatNode[n][NS_LOAD_ACTUAL]);
      mark(g_StatNode[n][NS_LOAD_AVG]);
      mark(g_StatNode[n][NS_LOAD_PEAK]);
    }
    rotationOff_ = disable;
    lastRotationStart_ = 0;
  } else if (named == ELEM_PAC_DATA) {
    pacDataOff_ = disable;
    if (disable && pacOpen_ && pacDataExpected_) {
      // No data will come: the packet is closed; an element built since it
      // started is not touched.
      pacOpen_ = false;
      if (pacCurrent_) {
        cur_.wFlags = static_cast<uint16_t>((cur_.wFlags & ~APE_FLAG_INCOMPLETE) | APE_FLAG_NO_DATA);
        ClosePacElement();
      }
    }
  }
}

}  // namespace vx
