// What the element decoder hands to the modules after it: log entries,
// trigger events, alarm events, sounds, plug-in data and the words that
// steer the run (time wraps, meta words). The decoder calls the run's
// IDecoderOutputs; the fetch thread's forwards to the concerns above the
// decoder (tests inject their own outputs).
//
// Thread: the data fetch thread, inside the block's ParamsMutex section.
#pragma once

#include <cstdint>

#include "core/element_stream.h"
#include "decode/ape_element.h"
#include "files/log_entry.h"

namespace vx {

struct DecodeRun;

// A log entry of the decoder: the log file record itself.
using LogRecord = S_LOG_ENTRY;

// A trigger event to evaluate for the element or word at hand.
struct TriggerQuery {
  int event = 0;                          // trigger event number 0..13
  uint8_t code = 0;                       // element code of the word
  uint8_t sid = 0;
  uint8_t did = 0;
  bool timeout = false;                   // the event's time-out attribute applies
  bool incomplete = false;
  bool crcError = false;
  const S_APE_ELEMENT* element = nullptr; // the element built, when there is one
  // Protocol monitor target: the recording gate of the word, whether the
  // event's element class is recorded (the recording filter), and for a PAC
  // header whether the packet will be stored.
  bool apeOn = false;
  bool classRecorded = false;
  bool stored = true;
};

class IDecoderOutputs {
 public:
  virtual ~IDecoderOutputs() = default;
  // True when the entry was written (the producer then counts it).
  virtual bool WriteLog(const LogRecord& entry) = 0;
  // True when the trigger event fired (the caller then plays the trigger
  // sound and raises the trigger alarm event).
  virtual bool EvaluateTrigger(DecodeRun& run, const TriggerQuery& query) = 0;
  // False when no trigger event can fire until the settings are written
  // again (the decoder then asks EvaluateTrigger nothing); read at the start
  // of each run of words.
  virtual bool TriggersMayFire() { return true; }
  // An alarm event 0..12: sets run.alarm.alarmRequested when the alarm settings ask for it.
  virtual void AlarmEvent(DecodeRun& run, int event) = 0;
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

// The decoder's own trigger, alarm and sound evaluation (the fetch thread's
// outputs forward to them).
bool EvaluateTriggerEvent(DecodeRun& run, const TriggerQuery& query);
void RequestAlarmEvent(DecodeRun& run, int event);
void PlayEventSound(int event);

}  // namespace vx
