// The decoder outputs of the fetch thread's runs.
#include "acquisition/run_outputs.h"

#include "acquisition/stream_control.h"
#include "core/parameters.h"
#include "driver/driver_interface.h"
#include "files/log_store.h"
#include "plugins/plugin_senders.h"

namespace vx {

namespace {

class HookOutputs final : public IDecoderOutputs {
 public:
  bool WriteLog(const LogRecord& entry) override { return WriteLogEntry(entry); }
  bool EvaluateTrigger(FetchRun& run, const TriggerQuery& query) override {
    return EvaluateTriggerEvent(run, query);
  }
  // Inside the block's section: the trigger settings hold until it ends.
  bool TriggersMayFire() override { return g_Parameters.TriggerSettings.TriggerActive != 0; }
  void AlarmEvent(FetchRun& run, int event) override { RequestAlarmEvent(run, event); }
  void Sound(int event) override { PlayEventSound(event); }
  void SendElementToPlugIns(const S_APE_ELEMENT& element) override { vx::SendElementToPlugIns(element); }
  bool PlugInsTakeElements() override { return vx::PlugInsTakeElements(); }
  void SendInfoToPlugIns(uint64_t time) override { vx::SendInfoToPlugIns(time); }
  void SetEventMask(uint32_t mask) override { DrvSetEventMask(static_cast<uint16_t>(mask), kMainWindow); }
  void TimeWrap(FetchRun& run) override { HandleTimeWrap(run); }
  void MetaWord(FetchRun& run, const S_RAW_ELEMENT& word) override { HandleMetaWord(run, word); }
};

}  // namespace

IDecoderOutputs& DefaultDecoderOutputs() {
  static HookOutputs outputs;
  return outputs;
}

}  // namespace vx
