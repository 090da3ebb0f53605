// What the element decoder hands to the modules after it: log entries,
// sounds, plug-in data, the adapter's event mask and the words that steer
// the run (time wraps, meta words). The decoder calls the run's
// IDecoderOutputs; the fetch thread's forwards to the concerns above the
// decoder (tests inject their own outputs). Trigger and alarm events are the
// decoder's own: it evaluates them itself (decode/trigger_evaluation.h).
//
// Thread: the data fetch thread, inside the block's ParamsMutex section.
#pragma once

#include <cstdint>

#include "core/element_stream.h"
#include "decode/ape_element.h"
#include "files/log_entry.h"

namespace vx {

// A log entry of the decoder: the log file record itself.
using LogRecord = S_LOG_ENTRY;

class IDecoderOutputs {
 public:
  virtual ~IDecoderOutputs() = default;
  // True when the entry was written (the producer then counts it).
  virtual bool WriteLog(const LogRecord& entry) = 0;
  // A sound event 0..12.
  virtual void Sound(int event) = 0;
  virtual void SendElementToPlugIns(const S_APE_ELEMENT& element) = 0;
  // False when no plug-in takes elements (the decoder then sends none):
  // read at the start of each run of words, so that plug-ins arriving and
  // leaving are followed from the next block on.
  virtual bool PlugInsTakeElements() { return true; }
  virtual void SendInfoToPlugIns(uint64_t time) = 0;
  // The adapter's event mask (online runs only).
  virtual void SetEventMask(uint32_t mask) = 0;
  // ELEM_TIME_WRAP: advances the time base of the run these outputs serve
  // and runs every job that is due (the decoder's WrapFlush among them).
  // Once per wrap, not per word.
  virtual void TimeWrap() = 0;
  // ELEM_META: start time, end time, node lists, stop word.
  virtual void MetaWord(const S_RAW_ELEMENT& word) = 0;
};

// A sound event 0..12 played by the host, as the settings give its file
// (the fetch thread's outputs play the decoder's sounds with it).
void PlayEventSound(int event);

}  // namespace vx
