// Engine-private: not on the include path of the windows.
// The decoder outputs of a fetch thread's run: the log store, the sounds,
// the plug-in server, the adapter's event mask (its errors told to the run's
// owner), and the wrap schedule and meta words of the run they serve.
//
// Thread: the data fetch thread, inside the block's ParamsMutex section.
#pragma once

#include "acquisition/fetch_run.h"
#include "decode/decoder_outputs.h"

namespace vx {

class RunOutputs final : public IDecoderOutputs {
 public:
  explicit RunOutputs(FetchRun& run) : run_(run) {}
  bool WriteLog(const LogRecord& entry) override;
  void Sound(int event) override;
  void SendElementToPlugIns(const S_APE_ELEMENT& element) override;
  bool PlugInsTakeElements() override;
  void SendInfoToPlugIns(uint64_t time) override;
  void SetEventMask(uint32_t mask) override;
  void TimeWrap() override;
  void MetaWord(const S_RAW_ELEMENT& word) override;

 private:
  FetchRun& run_;
};

}  // namespace vx
