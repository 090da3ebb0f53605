// The emulated capture adapter behind the device seam: it answers every
// driver operation with the buffers and status codes of the real driver and
// streams element words from a simulated network (or a record file), paced
// to the clock without drift or unpaced for tests and benchmarks.
//
// Which thread: any; requests may run concurrently (one lock inside, a
// blocked DrvGetData releases it while it waits; DrvStop wakes it).
#pragma once

#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "emulator/adapter_identity.h"
#include "emulator/emu_clock.h"
#include "emulator/stream_source.h"
#include "emulator/word_fifo.h"
#include "platform/device.h"

namespace vx::emu {

struct AdapterOptions {
  bool paced = true;                 // false: every DrvGetData returns a full block at once
  std::size_t bufferWords = 65'536;  // the adapter's buffer; beyond it data is lost
  std::shared_ptr<EmuClock> clock;   // default: steady clock
};

class EmulatedAdapter : public Device {
 public:
  // Builds the stream anew at every DrvReset.
  using SourceFactory = std::function<std::unique_ptr<StreamSource>(const CaptureSettings&)>;

  EmulatedAdapter(AdapterVariant variant, const Scenario& scenario, AdapterOptions options = {});
  EmulatedAdapter(AdapterVariant variant, SourceFactory factory, uint16_t idleBitRate,
                  AdapterOptions options = {});
  ~EmulatedAdapter() override;

  DeviceResult Request(uint32_t function, std::span<const uint8_t> in,
                       std::span<uint8_t> out) override;

  // Fault injection: the next count requests of function fail with status
  // in phase (count 0 = until cleared with ClearFault).
  void InjectFault(uint32_t function, uint32_t status, DevicePhase phase, uint32_t count = 1);
  void ClearFault(uint32_t function);
  // The next data block carries this Length (for example 6 or 1,028).
  void InjectBadBlockLength(uint16_t length);
  // An ELEM_DATALOST word is put into the buffer now.
  void InjectDataLost();
  // DrvGetBusyState answers busy.
  void SetBusy(bool busy);

  // Observers.
  uint64_t CoveredTicks() const;        // stream time taken from the source this run
  std::size_t BufferedWords() const;
  uint16_t SpeedWord() const;
  uint16_t EventMask() const;
  bool AlarmOutputOn() const;
  bool Initialised() const;
  uint16_t TriggerMask(uint8_t node) const;

 private:
  DeviceResult Handle(uint32_t function, std::span<const uint8_t> in, std::span<uint8_t> out,
                      std::unique_lock<std::mutex>& lock);
  DeviceResult GetData(std::span<uint8_t> out, std::unique_lock<std::mutex>& lock);
  void Pull();
  void PushWord(const Word& w);
  void LoadControl();
  void TakeSourceEvents();
  CaptureSettings Capture() const;
  void FillBlock(std::span<uint8_t> out);

  const AdapterVariant variant_;
  IdentitySettings identity_;
  uint64_t pace_ = 1;  // stream ticks per wall-clock tick
  SourceFactory factory_;
  const uint16_t idleBitRate_;
  AdapterOptions options_;

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::unique_ptr<StreamSource> source_;
  WordFifo buffer_;
  bool initialised_ = false;
  bool fpga8Bit_ = false;
  bool running_ = false;
  uint64_t generation_ = 0;  // changes at every reset and stop
  uint64_t startNs_ = 0;
  bool lostPending_ = false;
  std::array<bool, 3> autoOff_{};  // 0x02, 0x2A, 0x52
  uint16_t speed_ = 0x0002;
  uint16_t mask_ = 0x1C;
  bool alarmOn_ = false;
  bool busy_ = false;
  bool boxIdle_ = false;
  uint8_t triggerIndex_ = 0;
  std::array<uint16_t, 256> trigger_{};
  struct Fault {
    uint32_t status;
    DevicePhase phase;
    uint32_t remaining;  // 0 = until cleared
  };
  std::map<uint32_t, Fault> faults_;
  int badLength_ = -1;
};

}  // namespace vx::emu
