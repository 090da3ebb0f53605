// A test double of the device seam: answers requests from a script and
// records what was asked. Which thread: any (internally locked).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/device.h"

namespace vx {

struct ScriptedAnswer {
  DeviceResult result{true, 0, DevicePhase::Immediate, 0};
  std::vector<uint8_t> out;  // copied into the caller's buffer (cut to its size)
};

struct RecordedRequest {
  uint32_t function = 0;
  std::vector<uint8_t> in;
  std::size_t outSize = 0;
};

class ScriptedDevice : public Device {
 public:
  // Answers queued per function are used once each, in order; when none is
  // queued the handler (if set) answers, else the default answer (success,
  // zero bytes returned).
  void Queue(uint32_t function, ScriptedAnswer answer);
  void SetHandler(uint32_t function, std::function<ScriptedAnswer(std::span<const uint8_t>)> h);
  std::vector<RecordedRequest> Requests() const;
  std::size_t CountOf(uint32_t function) const;

  DeviceResult Request(uint32_t function, std::span<const uint8_t> in,
                       std::span<uint8_t> out) override;

 private:
  mutable std::mutex m_;
  std::map<uint32_t, std::deque<ScriptedAnswer>> queued_;
  std::map<uint32_t, std::function<ScriptedAnswer(std::span<const uint8_t>)>> handlers_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace vx
