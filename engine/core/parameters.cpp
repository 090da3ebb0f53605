/*
 * Holds the global settings and the lock meant for them, a generation counter and the default
 * values. CParamsMutex makes one kind of caller give way: LockForBlock() takes the mutex only
 * after it has seen no thread waiting in lock(). Code that keeps values derived from the settings
 * can compare ParametersGeneration() with an earlier result to see whether
 * BumpParametersGeneration() ran in between.
 */
#include "core/parameters.h"

#include <atomic>
#include <cstring>

S_PARAMETERS g_Parameters{};
S_PARAMETERS g_ParametersCopy{};
S_TIMED_RECORDING g_RecordTimedRecording{};
S_TIMED_RECORDING g_ApeTimedRecordingLive{};

void CParamsMutex::lock() {
  // Counted before blocking, so that LockForBlock() sees this thread while it still waits for the
  // mutex.
  waiting_.fetch_add(1);
  mutex_.lock();
  waiting_.fetch_sub(1);
  waiting_.notify_all();
}

void CParamsMutex::LockForBlock() {
  // Each wake-up reads the count again, since another thread may have queued meanwhile.
  for (int waiting = waiting_.load(); waiting != 0; waiting = waiting_.load()) waiting_.wait(waiting);
  mutex_.lock();
}

CParamsMutex& ParamsMutex() {
  static CParamsMutex m;
  return m;
}

namespace vx {

namespace {
std::atomic<uint64_t> g_parametersGeneration{0};
}  // namespace

uint64_t ParametersGeneration() { return g_parametersGeneration.load(std::memory_order_acquire); }
void BumpParametersGeneration() { g_parametersGeneration.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace vx

void SetDefaultParameters(S_PARAMETERS& p) {
  // Zeroes everything first: a field not set below defaults to 0.
  std::memset(&p, 0, sizeof p);

  p.ApeRecordFilter = 0x0001;  // PAC
  p.ApeViewFilter = 0x0001;
  p.PacDataOn = 1;
  vx::SetParamText(p.RecordFileName, "record.qar");
  vx::SetParamText(p.SimulationFileName, "sample1.qar");
  vx::SetParamText(p.LogFileName, "log.qal");
  p.BitRateIndex = 2;          // 2.5 MBit/s
  p.RealtimeReplay = 1;
  p.ApeMaxViewElements = 1000;
  p.ApeShowTimestamp = 1;
  p.ApeShowTimeDiff = 1;
  p.ToolTipsOn = 1;
  p.OperatingMode = MODE_ONLINE;
  p.ApeBufferSize = 100000;
  p.ApeUpdateInterval = 10;
  p.GlobalStatLevels = 1;      // L0
  for (auto& levels : p.NodeStatLevels) levels = 1;
  p.LogActive = 1;
  p.LogClearOnConnect = 1;
  p.LogClasses = 0x000F;       // INFO, WARNING, ERROR, FATAL ERROR
  p.LogViewFilter = 0x80FFFFFF;

  p.TriggerSettings.PreTriggerApe = 10;
  p.TriggerSettings.PreTriggerRecord = 100;
  p.TriggerSettings.PostTrigger = 100;

  p.AlarmSettings.AlarmResetSeconds = 10;
  vx::SetParamText(p.NodeMapFileName, "nodemap.qan");
  p.StatSortKey = 1;
}
