#include "emulator/emulated_adapter.h"

#include <algorithm>

#include "emulator/network_model.h"
#include "platform/byte_order.h"

namespace vx::emu {

namespace {
constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kNsPerTick = 50;
constexpr uint64_t kEmptyBlockAfterNs = 90 * kMs;   // a read returns within 100 ms
constexpr uint64_t kPartialBlockAfterNs = 10 * kMs; // a part block waits this long for more
// An empty buffer is looked at again after this long. Few wake-ups: a
// thread switch costs more than the stream it would fetch.
constexpr uint64_t kEmptyWaitSliceNs = 10 * kMs;
constexpr uint8_t kAutoCodes[3] = {code::kItt, code::kIttFirstNode, code::kPacData};

DeviceResult Ok(uint32_t bytes) { return {true, 0, DevicePhase::Immediate, bytes}; }
DeviceResult Fail(uint32_t status, DevicePhase phase) { return {false, status, phase, 0}; }

uint16_t ScenarioBitRate(const Scenario& s) {
  return s.nodes.empty() ? kBitRateNone : static_cast<uint16_t>(s.bitRateIndex);
}
}  // namespace

EmulatedAdapter::EmulatedAdapter(AdapterVariant variant, const Scenario& scenario, AdapterOptions options)
    : EmulatedAdapter(
          variant,
          [scenario](const CaptureSettings& c) { return std::make_unique<NetworkModel>(scenario, c); },
          ScenarioBitRate(scenario), std::move(options)) {
  speed_ = static_cast<uint16_t>((scenario.timeoutIndex << 4) | scenario.bitRateIndex);
  boxIdle_ = scenario.extenderBox;
  identity_ = scenario.identity;
  pace_ = scenario.pace;
  busy_ = identity_.busy;
}

EmulatedAdapter::EmulatedAdapter(AdapterVariant variant, SourceFactory factory, uint16_t idleBitRate,
                                 AdapterOptions options)
    : variant_(variant), factory_(std::move(factory)), idleBitRate_(idleBitRate), options_(std::move(options)) {
  if (!options_.clock) options_.clock = std::make_shared<SteadyEmuClock>();
  if (options_.bufferWords < kBlockWords) options_.bufferWords = kBlockWords;
}

EmulatedAdapter::~EmulatedAdapter() {
  std::lock_guard g(m_);
  running_ = false;
  ++generation_;
  cv_.notify_all();
}

void EmulatedAdapter::InjectFault(uint32_t function, uint32_t status, DevicePhase phase, uint32_t count) {
  std::lock_guard g(m_);
  faults_[function] = Fault{status, phase, count};
}

void EmulatedAdapter::ClearFault(uint32_t function) {
  std::lock_guard g(m_);
  faults_.erase(function);
}

void EmulatedAdapter::InjectBadBlockLength(uint16_t length) {
  std::lock_guard g(m_);
  badLength_ = length;
}

void EmulatedAdapter::InjectDataLost() {
  std::lock_guard g(m_);
  buffer_.push_back(Word{code::kDataLost, 0, 0});
}

void EmulatedAdapter::SetBusy(bool busy) {
  std::lock_guard g(m_);
  busy_ = busy;
}

uint64_t EmulatedAdapter::CoveredTicks() const {
  std::lock_guard g(m_);
  return source_ ? source_->Covered() : 0;
}
std::size_t EmulatedAdapter::BufferedWords() const {
  std::lock_guard g(m_);
  return buffer_.size();
}
uint16_t EmulatedAdapter::SpeedWord() const {
  std::lock_guard g(m_);
  return speed_;
}
uint16_t EmulatedAdapter::EventMask() const {
  std::lock_guard g(m_);
  return mask_;
}
bool EmulatedAdapter::AlarmOutputOn() const {
  std::lock_guard g(m_);
  return alarmOn_;
}
bool EmulatedAdapter::Initialised() const {
  std::lock_guard g(m_);
  return initialised_;
}
uint16_t EmulatedAdapter::TriggerMask(uint8_t node) const {
  std::lock_guard g(m_);
  return trigger_[node];
}

CaptureSettings EmulatedAdapter::Capture() const {
  CaptureSettings c;
  c.itt = (mask_ & 0x01) != 0;
  c.firstNode = (mask_ & 0x02) != 0;
  c.pacData = (mask_ & 0x04) != 0;
  c.extenderBox = (mask_ & 0x20) != 0;
  c.bitRateIndex = speed_ & 0x0F;
  c.timeoutIndex = std::min((speed_ >> 4) & 0x0F, 3);
  return c;
}

DeviceResult EmulatedAdapter::Request(uint32_t function, std::span<const uint8_t> in, std::span<uint8_t> out) {
  std::unique_lock lock(m_);
  if (auto it = faults_.find(function); it != faults_.end()) {
    const Fault f = it->second;
    if (f.remaining == 1) faults_.erase(it);
    else if (f.remaining > 1) --it->second.remaining;
    return Fail(f.status, f.phase);
  }
  return Handle(function, in, out, lock);
}

DeviceResult EmulatedAdapter::Handle(uint32_t function, std::span<const uint8_t> in, std::span<uint8_t> out,
                                     std::unique_lock<std::mutex>& lock) {
  // Sizes of in and out per function; a request with other sizes fails
  // like the driver does ("bufsize").
  auto sizes = [&](std::size_t inSize, std::size_t outSize) {
    return in.size() == inSize && out.size() >= outSize;
  };
  auto put16 = [&](uint16_t v) {
    write_u16le(out.data(), v);
    return Ok(kDrvWordSize);
  };
  const DeviceResult badSize = Fail(vx::kDrvStatusBufSize, DevicePhase::Completion);
  switch (function) {
    case vx::kFnGetDriverVersion:
      return sizes(0, kDrvWordSize) ? put16(DriverVersion(variant_, identity_)) : badSize;
    case vx::kFnGetFpgaVersion:
      return sizes(0, kDrvWordSize) ? put16(FpgaVersion(variant_, identity_)) : badSize;
    case vx::kFnSetSpeed:
      if (!sizes(kDrvWordSize, 0)) return badSize;
      speed_ = read_u16le(in.data());
      if (source_) source_->SetCapture(Capture());
      return Ok(0);
    case vx::kFnSetEventMask:
      if (!sizes(kDrvWordSize, 0)) return badSize;
      mask_ = read_u16le(in.data());
      if (source_) source_->SetCapture(Capture());
      return Ok(0);
    case vx::kFnGetData:
      if (!sizes(0, kBlockBytes)) return badSize;
      return GetData(out, lock);
    case vx::kFnInit: {
      if (in.empty() || in.size() > vx::kDrvMaxInitSize) return Fail(vx::kDrvStatusNStatus, DevicePhase::Completion);
      if (!ImageAccepted(in.subspan(1), variant_, identity_.image))
        return Fail(vx::kDrvStatusNStatus, DevicePhase::Completion);
      initialised_ = true;
      fpga8Bit_ = in[0] == 1;
      return Ok(0);
    }
    case vx::kFnDeinit:
      if (!sizes(0, 0)) return badSize;
      initialised_ = false;
      running_ = false;
      source_.reset();
      buffer_.clear();
      ++generation_;
      cv_.notify_all();
      return Ok(0);
    case vx::kFnGetBitRate:
      if (!sizes(0, kDrvWordSize)) return badSize;
      return put16(source_ ? source_->DetectedBitRate() : idleBitRate_);
    case vx::kFnReset:
      if (!sizes(0, 0)) return badSize;
      if (!initialised_) return Fail(vx::kDrvStatusHwNotFound, DevicePhase::Completion);
      source_ = factory_(Capture());
      buffer_.clear();
      autoOff_.fill(false);
      lostPending_ = false;
      badLength_ = -1;
      startNs_ = options_.clock->NowNs();
      running_ = true;
      ++generation_;
      cv_.notify_all();
      return Ok(0);
    case vx::kFnGetAccessModes:
      if (!sizes(0, kDrvAccessModesSize)) return badSize;
      write_u16le(out.data(), fpga8Bit_ ? 1 : 0);
      write_u16le(out.data() + 2, 0);
      return Ok(kDrvAccessModesSize);
    case vx::kFnRegister: {
      if (!sizes(kDrvRegisterSize, kDrvRegisterSize)) return badSize;
      const uint16_t reg = read_u16le(in.data());
      const uint16_t value = read_u16le(in.data() + 2);
      const bool usb = variant_ == AdapterVariant::Usb;
      const uint16_t indexReg = usb ? kUsbTriggerIndexRegister : kPciTriggerIndexRegister;
      const uint16_t dataReg = usb ? kUsbTriggerDataRegister : kPciTriggerDataRegister;
      if (reg == indexReg) triggerIndex_ = static_cast<uint8_t>(value);
      else if (reg == dataReg) trigger_[triggerIndex_] = value;
      std::copy(in.begin(), in.end(), out.begin());
      return Ok(kDrvRegisterSize);
    }
    case vx::kFnGetVersionTuple: {
      if (variant_ != AdapterVariant::Pci || identity_.tuple == TupleBlock::Absent)
        return Fail(vx::emu::kStatusBadFunction, DevicePhase::Immediate);
      if (!sizes(0, kDrvVersionTupleSize)) return badSize;
      const auto tuple = PciVersionTuple(identity_);
      std::copy(tuple.begin(), tuple.end(), out.begin());
      return Ok(kDrvVersionTupleSize);
    }
    case vx::kFnStop:
      if (!sizes(0, 0)) return badSize;
      running_ = false;
      ++generation_;
      cv_.notify_all();
      return Ok(0);
    case vx::kFnGetAlarmOutput:
      if (!sizes(0, kDrvWordSize)) return badSize;
      return put16((source_ ? source_->ExtenderBoxPresent() : boxIdle_) ? 1 : 0);
    case vx::kFnSetAlarmOutput:
      if (!sizes(kDrvWordSize, 0)) return badSize;
      alarmOn_ = read_u16le(in.data()) == 0;
      return Ok(0);
    case vx::kFnGetBusyState:
      return sizes(0, kDrvWordSize) ? put16(busy_ ? 1 : 0) : badSize;
    case vx::kFnGetVersions: {
      if (variant_ != AdapterVariant::Usb) return Fail(vx::emu::kStatusBadFunction, DevicePhase::Immediate);
      if (!sizes(0, kDrvVersionsSize)) return badSize;
      const auto v = UsbVersionsAnswer(identity_);
      std::copy(v.begin(), v.end(), out.begin());
      return Ok(kDrvVersionsSize);
    }
    default:
      return Fail(vx::emu::kStatusBadFunction, DevicePhase::Immediate);
  }
}

void EmulatedAdapter::PushWord(const Word& w) {
  const std::size_t cap = options_.bufferWords;
  if (w.code == code::kTimeWrap) {
    // Wrap words keep the time base right even while elements are lost; a
    // host that stops reading for good loses them too at last.
    if (buffer_.size() < cap + cap / 4) {
      buffer_.push_back(w);
      return;
    }
  } else if (buffer_.size() < cap) {
    if (lostPending_) {
      lostPending_ = false;
      buffer_.push_back(Word{code::kDataLost, 0, 0});
    }
    buffer_.push_back(w);
    return;
  }
  lostPending_ = true;
}

void EmulatedAdapter::Pull() {
  std::array<Word, 1024> chunk;
  if (options_.paced) {
    const uint64_t owed = (options_.clock->NowNs() - startNs_) * pace_ / kNsPerTick;
    const std::size_t cap = options_.bufferWords;
    for (;;) {
      // Up to a full buffer the words are taken as they fit. Past it they
      // are lost, and taken only while they carry the stream's time on, as
      // a live line's do; words that are all due at once (a body without
      // time, such as a file of zeros) wait until the host makes room (the
      // one piece taken to find that out is lost), so a read never runs
      // through a whole file with the lock held.
      const std::size_t room = buffer_.size() < cap ? cap - buffer_.size() : 0;
      const std::size_t want = room > 0 ? std::min(room, chunk.size()) : chunk.size();
      const uint64_t coveredBefore = source_->Covered();
      const std::size_t n = source_->Take(owed, std::span<Word>(chunk.data(), want));
      for (std::size_t i = 0; i < n; ++i) PushWord(chunk[i]);
      // The adapter watches its fill level as the words come in, so a code
      // is switched off (and reported) before the buffer overflows.
      LoadControl();
      if (n < want) break;
      if (room == 0 && source_->Covered() == coveredBefore) break;
    }
  } else {
    while (buffer_.size() < kBlockWords) {
      const std::size_t want = kBlockWords - buffer_.size();
      const std::size_t n = source_->Take(~0ull, std::span<Word>(chunk.data(), want));
      for (std::size_t i = 0; i < n; ++i) buffer_.push_back(chunk[i]);
      if (n == 0) break;
    }
  }
  TakeSourceEvents();
}

void EmulatedAdapter::TakeSourceEvents() {
  for (const TimelineEvent& e : source_->TakeAdapterEvents()) {
    switch (e.kind) {
      case EventKind::Fault: faults_[e.function] = Fault{e.value, e.phase, e.count}; break;
      case EventKind::BadBlock: badLength_ = static_cast<int>(e.value); break;
      case EventKind::Busy: busy_ = e.value != 0; break;
      default: break;
    }
  }
}

void EmulatedAdapter::LoadControl() {
  // Under load the adapter stops reporting token passes first, then packet
  // data, then the first-node marks; it resumes them once it has caught up.
  const CaptureSettings c = Capture();
  const bool wanted[3] = {c.itt, c.firstNode, c.pacData};
  const std::size_t cap = options_.bufferWords;
  const std::size_t size = buffer_.size();
  const std::size_t offAt[3] = {cap / 2, cap * 85 / 100, cap * 70 / 100};
  for (int i = 0; i < 3; ++i) {
    if (wanted[i] && !autoOff_[i] && size >= offAt[i]) {
      autoOff_[i] = true;
      source_->SetAutoDisabled(kAutoCodes[i], true);
    } else if (autoOff_[i] && size <= cap / 10) {
      autoOff_[i] = false;
      source_->SetAutoDisabled(kAutoCodes[i], false);
    }
  }
}

void EmulatedAdapter::FillBlock(std::span<uint8_t> out) {
  std::fill(out.begin(), out.begin() + kBlockBytes, 0);
  const std::size_t n = std::min(buffer_.size(), kBlockWords);
  for (std::size_t i = 0; i < n; ++i) {
    const Word& w = buffer_[i];
    uint8_t* p = out.data() + 4 + i * 4;
    p[0] = w.code;
    p[1] = w.data;
    write_u16le(p + 2, w.word);
  }
  buffer_.drop(n);
  const std::size_t cap = options_.bufferWords;
  out[0] = static_cast<uint8_t>(std::min<std::size_t>(255, (buffer_.size() * 255 + cap - 1) / cap));
  uint16_t length = static_cast<uint16_t>(n * 4);
  if (badLength_ >= 0) {
    length = static_cast<uint16_t>(badLength_);
    badLength_ = -1;
  }
  write_u16le(out.data() + 2, length);
}

DeviceResult EmulatedAdapter::GetData(std::span<uint8_t> out, std::unique_lock<std::mutex>& lock) {
  EmuClock& clock = *options_.clock;
  const uint64_t gen = generation_;
  const uint64_t callStart = clock.NowNs();
  if (!running_ || !source_) {
    // No capture running: an empty block after a while, or at once when a
    // reset or stop comes first.
    if (generation_ == gen) clock.WaitFor(lock, cv_, kEmptyBlockAfterNs);
    std::fill(out.begin(), out.begin() + kBlockBytes, 0);
    return Ok(static_cast<uint32_t>(kBlockBytes));
  }
  for (;;) {
    if (!running_ || generation_ != gen || !source_) {
      // Stopped (or reset) while waiting: the read ends with what is left.
      std::fill(out.begin(), out.begin() + kBlockBytes, 0);
      return Ok(static_cast<uint32_t>(kBlockBytes));
    }
    Pull();
    LoadControl();
    if (!options_.paced) break;
    const uint64_t waited = clock.NowNs() - callStart;
    if (buffer_.size() >= kBlockWords) break;
    if (!buffer_.empty() && waited >= kPartialBlockAfterNs) break;
    if (waited >= kEmptyBlockAfterNs) break;
    // One wait up to the next point at which the read may end: the part
    // block's time, then (the buffer still empty) the next look or the
    // empty block's time.
    const uint64_t until = waited < kPartialBlockAfterNs
                               ? kPartialBlockAfterNs
                               : std::min(waited + kEmptyWaitSliceNs, kEmptyBlockAfterNs);
    clock.WaitFor(lock, cv_, until - waited);
  }
  FillBlock(out);
  return Ok(static_cast<uint32_t>(kBlockBytes));
}

}  // namespace vx::emu
