#include "emulator/network_model.h"

#include <algorithm>

#include "platform/crc16_arc.h"

namespace vx::emu {

namespace {
constexpr uint64_t kNever = ~0ull;
int AutoIndex(uint8_t c) { return c == code::kItt ? 0 : c == code::kIttFirstNode ? 1 : c == code::kPacData ? 2 : -1; }
}  // namespace

NetworkModel::NetworkModel(const Scenario& scenario, const CaptureSettings& capture)
    : scenario_(scenario), rng_(scenario.seed) {
  for (uint8_t n : scenario_.nodes)
    if (n != 0) present_[n] = true;
  CountPresent();
  boxPresent_ = scenario_.extenderBox;
  holder_ = LowestPresent();
  for (int n = 1; n < 256; ++n) succ_[n] = NextId(static_cast<uint8_t>(n), static_cast<uint8_t>(n));
  // Start with a settled ring: every node knows its successor.
  for (int n = 1; n < 256; ++n) {
    if (!present_[n]) continue;
    uint8_t s = NextId(static_cast<uint8_t>(n), static_cast<uint8_t>(n));
    for (int i = 0; i < 255 && !present_[s]; ++i) s = NextId(s, static_cast<uint8_t>(n));
    succ_[n] = s;
  }
  SetCapture(capture);
}

void NetworkModel::SetCapture(const CaptureSettings& c) {
  capture_ = c;
  net_ = TimingFor(scenario_.bitRateIndex, scenario_.timeoutIndex);
  // The adapter counts its time-outs with the set time-out index on the
  // network's line.
  setResponse_ = TimingFor(scenario_.bitRateIndex, c.timeoutIndex).response;
}

void NetworkModel::SetAutoDisabled(uint8_t c, bool disabled) {
  const int i = AutoIndex(c);
  if (i < 0 || autoOff_[i] == disabled) return;
  autoOff_[i] = disabled;
  // The report rides at the end of what has been delivered, before anything
  // still pending but after the reports not yet delivered, so the last
  // report of a code always tells its state.
  std::size_t at = 0;
  while (at < pending_.size() &&
         (pending_[at].w.code == code::kAutoDisable || pending_[at].w.code == code::kAutoEnable))
    ++at;
  const uint64_t tick = at > 0 ? pending_[at - 1].tick
                               : pending_.empty() ? lastTick_ : std::min(pending_.front().tick, lastTick_);
  pending_.insert(at, {tick, Word{disabled ? code::kAutoDisable : code::kAutoEnable, c, 0}, kAlways});
}

void NetworkModel::InjectDataLost() {
  const uint64_t tick = pending_.empty() ? lastTick_ : std::min(pending_.front().tick, lastTick_);
  pending_.push_front({tick, Word{code::kDataLost, 0, 0}, kAlways});
}

uint16_t NetworkModel::DetectedBitRate() const {
  if (hasReportOverride_) return reportOverride_;
  if (PresentCount() == 0 || silentUntil_ > now_) return kBitRateNone;
  return static_cast<uint16_t>(scenario_.bitRateIndex);
}

std::vector<TimelineEvent> NetworkModel::TakeAdapterEvents() {
  std::vector<TimelineEvent> out;
  out.swap(adapterEvents_);
  return out;
}

bool NetworkModel::Passes(Filter f) const {
  switch (f) {
    case kIttClass: return capture_.itt && !autoOff_[0];
    case kFirstNode: return capture_.firstNode && !autoOff_[1];
    case kPacDataClass: return capture_.pacData && !autoOff_[2];
    case kExtIn: return capture_.extenderBox && boxPresent_;
    default: return true;
  }
}

std::size_t NetworkModel::Take(uint64_t untilTick, std::span<Word> out) {
  std::size_t n = 0;
  while (n < out.size()) {
    if (pending_.empty() && now_ < untilTick) {
      Step();
      continue;
    }
    if (!pending_.empty() && pending_.front().tick < nextWrap_) {
      const Timed& t = pending_.front();
      if (t.tick >= untilTick) break;
      if (Passes(t.filter)) out[n++] = t.w;
      pending_.pop_front();
    } else {
      // Every word before the boundary has been produced once the line time
      // has reached it.
      if (nextWrap_ >= untilTick || nextWrap_ > now_) break;
      out[n++] = Word{code::kTimeWrap, 0, 0};
      nextWrap_ += kWrapTicks;
    }
  }
  uint64_t next = nextWrap_;
  if (!pending_.empty()) next = std::min(next, pending_.front().tick);
  const uint64_t limit = std::min(untilTick, now_);
  covered_ = std::max(covered_, std::min(limit, next));
  return n;
}

void NetworkModel::Push(uint64_t tick, uint8_t c, uint8_t data, Filter f) {
  lastTick_ = tick;
  pending_.push_back({tick, Word{c, data, static_cast<uint16_t>(tick & 0xFFFF)}, f});
}

void NetworkModel::PushData(uint64_t tick, uint8_t c, uint8_t data, uint16_t word, Filter f) {
  pending_.push_back({tick, Word{c, data, word}, f});
}

bool NetworkModel::Chance(uint32_t perMillion, bool& forced) {
  if (forced) {
    forced = false;
    return true;
  }
  return perMillion != 0 && rng_.Below(1'000'000) < perMillion;
}

uint32_t NetworkModel::Uniform(uint32_t lo, uint32_t hi) {
  return lo + static_cast<uint32_t>(rng_.Below(hi - lo + 1ull));
}

uint8_t NetworkModel::NextId(uint8_t id, uint8_t skip) const {
  uint8_t n = static_cast<uint8_t>(id == 255 ? 1 : id + 1);
  if (n == skip && skip != id) n = static_cast<uint8_t>(n == 255 ? 1 : n + 1);
  return n;
}

void NetworkModel::CountPresent() {
  presentCount_ = 0;
  lowest_ = highest_ = 0;
  for (int n = 1; n < 256; ++n) {
    if (!present_[n]) continue;
    presentIds_[presentCount_++] = static_cast<uint8_t>(n);
    if (lowest_ == 0) lowest_ = static_cast<uint8_t>(n);
    highest_ = static_cast<uint8_t>(n);
  }
}

void NetworkModel::ApplyDueEvents() {
  const auto& tl = scenario_.timeline;
  while (nextEvent_ < tl.size() && MsToTicks(tl[nextEvent_].atMs) <= now_) {
    const TimelineEvent& e = tl[nextEvent_++];
    const uint8_t node = static_cast<uint8_t>(e.node);
    switch (e.kind) {
      case EventKind::Join:
        if (!present_[node]) {
          present_[node] = true;
          CountPresent();
          reconPending_ = true;  // a new node announces itself with a burst
        }
        break;
      case EventKind::Leave:
        if (present_[node]) {
          present_[node] = false;
          retryTo_[node] = 0;  // its packets go with it
          refusals_[node] = 0;
          restHolds_[node] = 0;
          CountPresent();
          if (holder_ == node) {
            // The token is gone with it: the others reconfigure once they
            // have missed it for the reconfiguration time-out.
            silentUntil_ = now_ + net_.reconTimeout;
            noActivityReported_ = true;  // traffic stops only briefly
            reconPending_ = true;
            if (known_[node]) {
              Push(now_, code::kNodeOutOfNet, node);
              known_[node] = false;
            }
          }
        }
        break;
      case EventKind::Recon: reconPending_ = true; break;
      case EventKind::CrcError: forceCrc_ = true; break;
      case EventKind::AlertBurst: forceAlert_ = true; break;
      case EventKind::IttDidError: forceIttDid_ = true; break;
      case EventKind::FbeDidError: forceFbeDid_ = true; break;
      case EventKind::Unknown: forceUnknown_ = true; break;
      case EventKind::AckTimeout: forceAckTimeout_ = true; break;
      case EventKind::NakTimeout: forceNakTimeout_ = true; break;
      case EventKind::DataLost: PushData(lastTick_, code::kDataLost, 0, 0); break;
      case EventKind::Silence:
        silentUntil_ = now_ + MsToTicks(e.value);
        noActivityReported_ = false;
        reconPending_ = true;
        break;
      case EventKind::Extender:
        if (boxPresent_ != (e.value != 0)) {
          boxPresent_ = e.value != 0;
          lastTick_ = now_;
          pending_.push_back({now_, Word{code::kExtenderBox, 0, static_cast<uint16_t>(e.value)}, kAlways});
        }
        break;
      case EventKind::ExtIn:
        if (extIn_ != e.value) {
          extIn_ = static_cast<uint8_t>(e.value);
          Push(now_, code::kExtinChange, extIn_, kExtIn);
        }
        break;
      case EventKind::BitRateReport:
        hasReportOverride_ = true;
        reportOverride_ = static_cast<uint16_t>(e.value);
        lastTick_ = now_;
        pending_.push_back({now_, Word{code::kBitRate, 0, reportOverride_}, kAlways});
        break;
      case EventKind::Fault:
      case EventKind::BadBlock:
      case EventKind::Busy:
        adapterEvents_.push_back(e);
        break;
    }
  }
}

void NetworkModel::Step() {
  if (!started_) {
    started_ = true;
    // The adapter reports what it detects on the line at the start of a run
    // (at a wrong set speed only after measuring, below).
    if (!Mismatch()) pending_.push_back({0, Word{code::kBitRate, 0, DetectedBitRate()}, kAlways});
  }
  ApplyDueEvents();
  const uint64_t nextEventTick = nextEvent_ < scenario_.timeline.size()
                                     ? MsToTicks(scenario_.timeline[nextEvent_].atMs)
                                     : kNever;
  const bool silent = silentUntil_ > now_ || PresentCount() == 0;
  if (silent) {
    if (!noActivityReported_) {
      noActivityReported_ = true;
      // The adapter forgets its nodes; they are reported again when seen.
      known_.fill(false);
      lastTick_ = now_;
      PushData(now_, code::kNoActivity, 0, 0);
    }
    uint64_t until = silentUntil_ > now_ ? silentUntil_ : now_ + MsToTicks(100);
    until = std::min(until, std::max(nextEventTick, now_ + 1));
    now_ = until;
    return;
  }
  noActivityReported_ = false;
  if (Mismatch()) {
    MismatchStep();
    return;
  }
  if (reconPending_) {
    ReconStep();
    return;
  }
  TokenStep();
}

void NetworkModel::MismatchStep() {
  // Set to the wrong bit rate the adapter cannot read the frames: it sees
  // unknown elements and reports the bit rate it detects. It takes the first
  // wrap period to measure the line, so the stream starts with a time-wrap
  // word, on which the host's decoder synchronises.
  now_ = std::max(now_, kWrapTicks);
  if (now_ >= nextMismatchReport_) {
    lastTick_ = now_;
    pending_.push_back({now_, Word{code::kBitRate, 0, DetectedBitRate()}, kAlways});
    nextMismatchReport_ = now_ + 20'000'000;
  }
  Push(now_, code::kUnknownStart, static_cast<uint8_t>(rng_()));
  Push(now_ + 100, code::kUnknownTimeout, 0);
  now_ += 16 * kWrapTicks;
}

void NetworkModel::ReconStep() {
  reconPending_ = false;
  const uint64_t t = now_;
  Push(t, code::kRecon, 0);
  const uint8_t h = HighestPresent();
  // Every node looks for its successor from its own ID upwards.
  for (int n = 1; n < 256; ++n) succ_[n] = NextId(static_cast<uint8_t>(n), static_cast<uint8_t>(n));
  holder_ = h;
  passOnly_ = true;
  now_ = t + net_.reconBurst + (255u - h) * net_.reconWaitPerId;
}

void NetworkModel::TokenStep() {
  if (!present_[holder_]) holder_ = LowestPresent();
  const uint8_t h = holder_;
  uint64_t t = now_;
  if (!known_[h]) {
    known_[h] = true;
    Push(t, code::kNodeIntoNet, h);
  }
  const ErrorRates& er = scenario_.errors;
  if (!passOnly_ && Chance(er.unknown, forceUnknown_)) {
    // A frame the adapter cannot make sense of; the line is quiet afterwards
    // until the holder goes on.
    const uint64_t len = net_.Frame(Uniform(1, 6));
    Push(t, code::kUnknownStart, static_cast<uint8_t>(rng_()));
    Push(t + len + std::min(setResponse_, net_.response), code::kUnknownTimeout, 0);
    t += len + net_.response + net_.turnaround;
  }
  // The first token holder after a reconfiguration, and a holder looking for
  // its next ID, only pass the token.
  if (!passOnly_) t = HolderSends(t, h);
  passOnly_ = false;

  // Pass the token.
  const uint8_t d = succ_[h];
  if (Chance(er.alertBurst, forceAlert_)) Push(t, code::kAlertBurst, static_cast<uint8_t>(rng_() | 1), kIttClass);
  if (Chance(er.ittDid, forceIttDid_)) Push(t, code::kIttDidError, 0, kIttClass);
  Push(t, code::kItt, d, kIttClass);
  if (present_[d] && d == LowestPresent()) Push(t, code::kIttFirstNode, d, kFirstNode);
  const uint64_t end = t + net_.Frame(3);
  if (present_[d] && d != h) {
    holder_ = d;
    now_ = end + net_.turnaround;
    return;
  }
  // Nobody answers: the adapter reports the time-out after the response time
  // of its setting when the line stays quiet that long.
  if (setResponse_ <= net_.response) Push(end + setResponse_, code::kIttTimeout, d);
  if (known_[d] && !present_[d]) {
    known_[d] = false;
    Push(end + net_.response, code::kNodeOutOfNet, d);
  }
  succ_[h] = NextId(d, h);
  passOnly_ = true;
  // The holder passes on when its response time-out has run out; the
  // answering node's turnaround lies inside that time-out already.
  now_ = end + net_.response;
}

uint64_t NetworkModel::HolderSends(uint64_t t, uint8_t sid) {
  if (const uint8_t did = retryTo_[sid]; did != 0) {
    // A refused sender asks again at every token until it is let send.
    // When the receiver has gone meanwhile, its driver gives the packet up.
    if (present_[did]) return SendPacket(t, sid, did);
    GiveUp(sid);
    return t;
  }
  if (restHolds_[sid] > 0) {
    --restHolds_[sid];
    return t;
  }
  if (scenario_.packetPercent == 0 || Uniform(1, 100) > scenario_.packetPercent) return t;
  return SendPacket(t, sid, PickReceiver(sid));
}

uint8_t NetworkModel::PickReceiver(uint8_t sid) {
  if (PresentCount() <= 1 || Uniform(1, 100) <= scenario_.broadcastPercent) return 0;
  // Any other present node, each as likely.
  const int others = present_[sid] ? PresentCount() - 1 : PresentCount();
  const int k = static_cast<int>(rng_.Below(static_cast<uint64_t>(others)));
  uint8_t did = presentIds_[k];
  if (did >= sid && present_[sid]) did = presentIds_[k + 1];
  return did;
}

uint32_t NetworkModel::NakPercent(uint8_t receiver) const {
  const auto it = scenario_.nakPercentOf.find(receiver);
  return it != scenario_.nakPercentOf.end() ? it->second : scenario_.nakPercent;
}

void NetworkModel::GiveUp(uint8_t sid) {
  // The driver's time-out ends the transmission. It takes the driver a
  // couple of token holds to hand over the next packet.
  retryTo_[sid] = 0;
  refusals_[sid] = 0;
  restHolds_[sid] = 2;
}

uint64_t NetworkModel::SendPacket(uint64_t t, uint8_t sid, uint8_t did) {
  const ErrorRates& er = scenario_.errors;
  if (did == 0) {
    const uint64_t pEnd = PacketFrame(t, sid, 0, Chance(er.crc, forceCrc_));
    return pEnd + net_.turnaround;
  }
  // Free buffer enquiry and its answer.
  if (Chance(er.fbeDid, forceFbeDid_)) Push(t, code::kFbeDidError, 0);
  Push(t, code::kFbe, did);
  const uint64_t a = t + net_.Frame(3) + net_.turnaround;
  const uint64_t aEnd = a + net_.Frame(1);
  const uint64_t quiet = std::min(setResponse_, net_.response);
  const uint32_t nak = NakPercent(did);
  if (nak != 0 && Uniform(1, 100) <= nak) {
    // Refused: the receiver's buffer is busy. The sender asks again at its
    // next token, up to the number of tries its driver allows.
    Push(a, code::kNak, sid);
    if (++refusals_[sid] >= scenario_.giveUpTries) GiveUp(sid);
    else retryTo_[sid] = did;
    if (Chance(er.nakTimeout, forceNakTimeout_)) {
      Push(aEnd + quiet, code::kNakTimeout, sid);
      return aEnd + net_.response + net_.turnaround;
    }
    return aEnd + net_.turnaround;
  }
  retryTo_[sid] = 0;
  refusals_[sid] = 0;
  Push(a, code::kAck, sid);
  if (Chance(er.ackTimeout, forceAckTimeout_)) {
    Push(aEnd + quiet, code::kAckTimeout, sid);
    return aEnd + net_.response + net_.turnaround;
  }
  const bool badCrc = Chance(er.crc, forceCrc_);
  const uint64_t pEnd = PacketFrame(aEnd + net_.turnaround, sid, did, badCrc);
  if (badCrc) {
    // The receiver drops the packet and does not acknowledge it.
    Push(pEnd + quiet, code::kPacTimeout, sid);
    return pEnd + net_.response + net_.turnaround;
  }
  const uint64_t k = pEnd + net_.turnaround;
  Push(k, code::kAck, sid);
  return k + net_.Frame(1) + net_.turnaround;
}

uint64_t NetworkModel::PacketFrame(uint64_t t, uint8_t sid, uint8_t did, bool badCrc) {
  const bool isLong = scenario_.longPercent != 0 && Uniform(1, 100) <= scenario_.longPercent;
  const uint32_t len = isLong ? Uniform(257, 508) : Uniform(scenario_.minLength, scenario_.maxLength);
  // The bytes on the wire from SOH up to the checksum.
  std::array<uint8_t, 6 + 508 + 2> wire{};
  std::size_t n = 0;
  wire[n++] = 0x01;
  wire[n++] = sid;
  wire[n++] = did;
  wire[n++] = did;
  if (isLong) {
    wire[n++] = 0x00;
    wire[n++] = static_cast<uint8_t>(512 - len);
  } else {
    wire[n++] = static_cast<uint8_t>(256 - len);
  }
  // Eight data bytes from each draw.
  for (uint32_t i = 0; i < len; i += 8) {
    uint64_t r = rng_();
    for (uint32_t k = i; k < len && k < i + 8; ++k, r >>= 8) wire[n++] = static_cast<uint8_t>(r);
  }
  uint16_t crc = Crc16Arc(std::span<const uint8_t>(wire.data(), n));
  if (badCrc) crc ^= static_cast<uint16_t>(1u << Uniform(0, 15));
  wire[n++] = static_cast<uint8_t>(crc & 0xFF);
  wire[n++] = static_cast<uint8_t>(crc >> 8);

  Push(t, code::kPacStart, sid);
  // Header: the first count byte and the byte after it (the second count
  // byte of a long packet, the first data byte of a short one).
  const uint8_t c1 = wire[4];
  const uint8_t c2 = wire[5];
  PushData(t, code::kPacHeader, did, static_cast<uint16_t>(c1 | (c2 << 8)));
  // Then the rest, three bytes to a word.
  for (std::size_t i = 6; i < n; i += 3) {
    const uint8_t b0 = wire[i];
    const uint8_t b1 = i + 1 < n ? wire[i + 1] : 0;
    const uint8_t b2 = i + 2 < n ? wire[i + 2] : 0;
    PushData(t, code::kPacData, b0, static_cast<uint16_t>(b1 | (b2 << 8)), kPacDataClass);
  }
  return t + net_.Frame(n);
}

}  // namespace vx::emu
