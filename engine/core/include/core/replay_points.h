// Replay points: places in a record file from which a replay can start.
// Collected while recording (or replaying with reorganize), read from a
// record file's trailer, chosen with the replay slider.
//
// Threads: the list is shared by the data fetch thread and the GUI; every
// access goes through these functions, under one short lock; readers get
// copies.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

struct S_REPLAY_POINT {
  uint64_t Time = 0;            // time base at the point
  uint32_t FilePos = 0;         // byte position in the record file from which a replay resumes
  uint8_t ActiveNodes[32] = {}; // bit n mod 8 of byte n / 8: node n active (state 2 or 3)
  uint32_t Reserved = 0;
};
inline constexpr std::size_t kReplayPointSize = 48;

// 0 replays from the file start, n from replay point n - 1 (set by the slider
// while idle, read once at the start of a replay).
extern std::atomic<uint16_t> g_ReplayPointIndex;

namespace vx {

inline constexpr std::size_t kMaxReplayPoints = 65535;  // the count is 16-bit

void FreeReplayPoints();
// Appends a point; false (point skipped) when the list is full.
bool AddReplayPoint(const S_REPLAY_POINT& point);
void SetReplayPoints(std::vector<S_REPLAY_POINT> points);
uint16_t ReplayPointCount();
std::vector<S_REPLAY_POINT> ReplayPointsSnapshot();
std::optional<S_REPLAY_POINT> ReplayPointAt(std::size_t index);

// The 48-byte record, field by field.
void WriteReplayPoint(const S_REPLAY_POINT& point, uint8_t* out);
S_REPLAY_POINT ReadReplayPoint(const uint8_t* in);

}  // namespace vx
