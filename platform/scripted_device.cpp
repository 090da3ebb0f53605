/*
 * Answers device requests from queued or computed answers and keeps a record of each request.
 * Request logs the input and the output size first, then takes the front of the function's queue,
 * else copies its handler, else keeps the default answer. One mutex guards the queues, the
 * handlers and the log.
 */
#include "platform/scripted_device.h"

#include <algorithm>
#include <cstring>

namespace vx {

void ScriptedDevice::Queue(uint32_t function, ScriptedAnswer answer) {
  std::lock_guard lock(m_);
  queued_[function].push_back(std::move(answer));
}

void ScriptedDevice::SetHandler(uint32_t function,
                                std::function<ScriptedAnswer(std::span<const uint8_t>)> h) {
  std::lock_guard lock(m_);
  handlers_[function] = std::move(h);
}

std::vector<RecordedRequest> ScriptedDevice::Requests() const {
  std::lock_guard lock(m_);
  return requests_;
}

std::size_t ScriptedDevice::CountOf(uint32_t function) const {
  std::lock_guard lock(m_);
  return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(),
      [function](const RecordedRequest& r) { return r.function == function; }));
}

DeviceResult ScriptedDevice::Request(uint32_t function, std::span<const uint8_t> in,
                                     std::span<uint8_t> out) {
  ScriptedAnswer answer;
  std::function<ScriptedAnswer(std::span<const uint8_t>)> handler;
  {
    std::lock_guard lock(m_);
    requests_.push_back({function, std::vector<uint8_t>(in.begin(), in.end()), out.size()});
    auto& q = queued_[function];
    if (!q.empty()) {
      answer = std::move(q.front());
      q.pop_front();
    } else if (auto it = handlers_.find(function); it != handlers_.end()) {
      handler = it->second;
    }
  }
  // Runs on a copy with the mutex released, so a handler may call Queue or Requests on this object
  // without deadlock.
  if (handler) answer = handler(in);
  const std::size_t n = std::min(answer.out.size(), out.size());
  if (n) std::memcpy(out.data(), answer.out.data(), n);
  DeviceResult r = answer.result;
  // With 8 answer bytes and room for 4, 4 are copied and reported; a nonzero scripted count stays
  // as it is.
  if (r.ok && r.bytesReturned == 0) r.bytesReturned = static_cast<uint32_t>(n);
  return r;
}

}  // namespace vx
