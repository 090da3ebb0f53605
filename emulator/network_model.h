// A simulated ARCNET network as the capture adapter sees it: token rotation
// ascending by node ID, free buffer enquiries, packets with their checksum,
// acknowledgements, broadcasts, reconfigurations, nodes joining and leaving,
// time-outs after the response time, error markers and the scenario's
// timeline. Times are 50 ns ticks from the start of the run; a time-wrap word
// is produced every 65,536 ticks. The same scenario and seed always give the
// same stream.
//
// Which thread: one at a time.
#pragma once

#include <array>
#include <vector>

#include "emulator/line_timing.h"
#include "emulator/small_rng.h"
#include "emulator/stream_source.h"

namespace vx::emu {

class NetworkModel : public StreamSource {
 public:
  explicit NetworkModel(const Scenario& scenario, const CaptureSettings& capture = {});

  std::size_t Take(uint64_t untilTick, std::span<Word> out) override;
  uint64_t Covered() const override { return covered_; }
  void SetCapture(const CaptureSettings& c) override;
  void SetAutoDisabled(uint8_t code, bool disabled) override;
  uint16_t DetectedBitRate() const override;
  bool ExtenderBoxPresent() const override { return boxPresent_; }
  std::vector<TimelineEvent> TakeAdapterEvents() override;

  // Puts an ELEM_DATALOST word at the current end of the delivered stream.
  void InjectDataLost();
  bool Present(uint8_t node) const { return present_[node]; }

 private:
  enum Filter : uint8_t { kAlways, kIttClass, kFirstNode, kPacDataClass, kExtIn };
  struct Timed {
    uint64_t tick;
    Word w;
    Filter filter;
  };
  // Words produced and not yet taken, oldest first: a vector read from a
  // moving head, emptied whenever it is drained (no allocation per word).
  class TimedQueue {
   public:
    bool empty() const { return head_ == items_.size(); }
    const Timed& front() const { return items_[head_]; }
    void pop_front() {
      if (++head_ == items_.size()) {
        items_.clear();
        head_ = 0;
      }
    }
    void push_back(const Timed& t) { items_.push_back(t); }
    std::size_t size() const { return items_.size() - head_; }
    const Timed& operator[](std::size_t i) const { return items_[head_ + i]; }
    // Puts t before the i-th word still queued.
    void insert(std::size_t i, const Timed& t) {
      if (i == 0 && head_ > 0) items_[--head_] = t;
      else items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(head_ + i), t);
    }
    void push_front(const Timed& t) { insert(0, t); }

   private:
    std::vector<Timed> items_;
    std::size_t head_ = 0;
  };

  void Step();
  void ApplyDueEvents();
  void TokenStep();
  void ReconStep();
  void MismatchStep();
  // The holder's turn: a packet it still owes (or a new one by chance), or
  // none; returns where the line is free again.
  uint64_t HolderSends(uint64_t t, uint8_t sid);
  uint8_t PickReceiver(uint8_t sid);
  uint64_t SendPacket(uint64_t t, uint8_t sid, uint8_t did);
  uint32_t NakPercent(uint8_t receiver) const;
  void GiveUp(uint8_t sid);
  uint64_t PacketFrame(uint64_t t, uint8_t sid, uint8_t did, bool badCrc);
  void Push(uint64_t tick, uint8_t c, uint8_t data, Filter f = kAlways);
  void PushData(uint64_t tick, uint8_t c, uint8_t data, uint16_t word, Filter f = kAlways);
  bool Passes(Filter f) const;
  bool Chance(uint32_t perMillion, bool& forced);
  uint32_t Uniform(uint32_t lo, uint32_t hi);
  uint8_t NextId(uint8_t id, uint8_t skip) const;
  // Kept as nodes join and leave (CountPresent after every change).
  void CountPresent();
  uint8_t LowestPresent() const { return lowest_; }
  uint8_t HighestPresent() const { return highest_; }
  int PresentCount() const { return presentCount_; }
  uint64_t MsToTicks(uint64_t ms) const { return ms * 20'000; }
  bool Mismatch() const { return capture_.bitRateIndex != scenario_.bitRateIndex; }

  Scenario scenario_;
  CaptureSettings capture_;
  LineTiming net_;       // the network's own timings
  uint64_t setResponse_; // response time of the adapter's time-out setting
  SmallRng rng_;

  TimedQueue pending_;
  uint64_t now_ = 0;       // where the next step starts
  uint64_t nextWrap_ = kWrapTicks;
  uint64_t covered_ = 0;
  uint64_t lastTick_ = 0;  // tick of the last timed word produced
  std::size_t nextEvent_ = 0;
  std::vector<TimelineEvent> adapterEvents_;

  std::array<bool, 256> present_{};
  int presentCount_ = 0;
  std::array<uint8_t, 256> presentIds_{};  // the present nodes, ascending
  uint8_t lowest_ = 0, highest_ = 0;
  std::array<bool, 256> known_{};  // nodes the adapter reported into the network
  std::array<uint8_t, 256> succ_{};
  uint8_t holder_ = 0;
  bool reconPending_ = false;
  bool passOnly_ = false;
  uint64_t silentUntil_ = 0;
  bool noActivityReported_ = false;
  bool started_ = false;
  uint64_t nextMismatchReport_ = 0;
  uint16_t reportOverride_ = 0;
  bool hasReportOverride_ = false;
  bool boxPresent_ = false;
  uint8_t extIn_ = 3;
  std::array<bool, 3> autoOff_{};  // 0x02, 0x2A, 0x52

  // Senders whose free buffer enquiry was refused: the receiver they ask
  // again at their next token (0: none) and the refusals so far. A sender
  // that gave a packet up sends nothing for restHolds_ token holds.
  std::array<uint8_t, 256> retryTo_{};
  std::array<uint32_t, 256> refusals_{};
  std::array<uint8_t, 256> restHolds_{};

  // One-shot errors asked for by the timeline.
  bool forceCrc_ = false, forceAlert_ = false, forceIttDid_ = false, forceFbeDid_ = false,
       forceUnknown_ = false, forceAckTimeout_ = false, forceNakTimeout_ = false;
};

}  // namespace vx::emu
