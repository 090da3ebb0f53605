// Engine-private: not on the include path of the windows.
// The decoder's own trigger and alarm events: a trigger event evaluated by
// the trigger settings for the element or word at hand (the trigger's part
// of the run moves when it fires), an alarm event requested for the block's
// end when the alarm settings ask for it (decode/alarm_output.h switches the
// output).
//
// Thread: the data fetch thread, inside the block's ParamsMutex section.
#pragma once

#include <cstdint>

#include "decode/ape_element.h"

namespace vx {

struct DecodeRun;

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

// True when the trigger event fired (the caller then plays the trigger sound
// and raises the trigger alarm event).
bool EvaluateTriggerEvent(DecodeRun& run, const TriggerQuery& query);
// False when no trigger event can fire until the settings are written again
// (the decoder then evaluates none); read at the start of each run of words.
bool TriggersMayFire();
// An alarm event 0..12: the run's alarm is requested when the alarm settings
// ask for it.
void RequestAlarmEvent(DecodeRun& run, int event);

}  // namespace vx
