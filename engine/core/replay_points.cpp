/*
 * Keeps one list of replay points for the whole process and converts a point to and from its byte
 * record. The list functions lock g_pointsMutex and hand out copies, so a caller never holds a
 * reference into a list that another thread may replace.
 */
#include "core/replay_points.h"

#include <cstring>
#include <mutex>

#include "platform/byte_order.h"

std::atomic<uint16_t> g_ReplayPointIndex{0};

namespace vx {

namespace {
std::mutex g_pointsMutex;
std::vector<S_REPLAY_POINT> g_points;
}  // namespace

void FreeReplayPoints() {
  std::lock_guard lock(g_pointsMutex);
  g_points.clear();
  // clear() alone keeps the capacity; this asks for the memory back too.
  g_points.shrink_to_fit();
}

bool AddReplayPoint(const S_REPLAY_POINT& point) {
  std::lock_guard lock(g_pointsMutex);
  if (g_points.size() >= kMaxReplayPoints) return false;
  try {
    g_points.push_back(point);
  } catch (const std::bad_alloc&) {
    return false;  // skipped silently, the count stays
  }
  return true;
}

void SetReplayPoints(std::vector<S_REPLAY_POINT> points) {
  // Too long a list loses its tail; the first kMaxReplayPoints points stay.
  if (points.size() > kMaxReplayPoints) points.resize(kMaxReplayPoints);
  std::lock_guard lock(g_pointsMutex);
  g_points = std::move(points);
}

uint16_t ReplayPointCount() {
  std::lock_guard lock(g_pointsMutex);
  return static_cast<uint16_t>(g_points.size());
}

std::vector<S_REPLAY_POINT> ReplayPointsSnapshot() {
  std::lock_guard lock(g_pointsMutex);
  return g_points;
}

std::optional<S_REPLAY_POINT> ReplayPointAt(std::size_t index) {
  std::lock_guard lock(g_pointsMutex);
  if (index >= g_points.size()) return std::nullopt;
  return g_points[index];
}

// Little-endian record of 8 + 4 + 32 + 4 = 48 bytes; out must have room for all of them, and
// ReadReplayPoint() must use the same offsets.
void WriteReplayPoint(const S_REPLAY_POINT& p, uint8_t* out) {
  write_u64le(out, p.Time);
  write_u32le(out + 8, p.FilePos);
  std::memcpy(out + 12, p.ActiveNodes, 32);
  write_u32le(out + 44, p.Reserved);
}

S_REPLAY_POINT ReadReplayPoint(const uint8_t* in) {
  S_REPLAY_POINT p;
  p.Time = read_u64le(in);
  p.FilePos = read_u32le(in + 8);
  std::memcpy(p.ActiveNodes, in + 12, 32);
  p.Reserved = read_u32le(in + 44);
  return p;
}

}  // namespace vx
