// Numbers of the trigger, alarm and sound events (indexes into
// TriggerSettings.TriggerEvents, AlarmSettings.AlarmEvents and SoundTable),
// and the time classes of the extended time-out detector.
//
// Thread: pure; the evaluation itself runs on the data fetch thread inside
// the block's ParamsMutex section (see decoder_outputs.h).
#pragma once

#include <cstdint>

namespace vx {

enum TriggerEvent : int {
  TRIG_RECON = 0,
  TRIG_ALERTBURST = 1,
  TRIG_NODE_IN = 2,
  TRIG_NODE_OUT = 3,
  TRIG_EXT_TIMEOUT = 4,
  TRIG_UNKNOWN = 5,
  TRIG_ITT_TIMEOUT = 6,
  TRIG_NAK = 7,
  TRIG_PAC = 8,
  TRIG_FBE = 9,
  TRIG_ACK_TIMEOUT = 10,
  TRIG_DID_ERROR = 11,
  TRIG_EXT_TTL = 12,
  TRIG_EXT_OPTO = 13,
};

enum AlarmEvent : int {
  ALARM_RECON = 0,
  ALARM_UNKNOWN = 1,
  ALARM_CRC_ERROR = 2,
  ALARM_FBE_SEQUENCE = 3,
  ALARM_DID_ERROR = 4,
  ALARM_ALERTBURST = 5,
  ALARM_FPGA_ERROR = 6,
  ALARM_EXT_TIMEOUT = 7,
  ALARM_NET_MAP_CHANGED = 8,
  ALARM_TRIGGER = 9,
  ALARM_NO_ACTIVITY = 10,
  ALARM_ACTIVITY = 11,
  ALARM_TRANSMISSION_ABORT = 12,
};

enum SoundEvent : int {
  SOUND_RECON = 0,
  SOUND_UNKNOWN = 1,
  SOUND_CRC_ERROR = 2,
  SOUND_FBE_SEQUENCE = 3,
  SOUND_DID_ERROR = 4,
  SOUND_ALERTBURST = 5,
  SOUND_FPGA_ERROR = 6,
  SOUND_EXT_TIMEOUT = 7,
  SOUND_NET_MAP_CHANGED = 8,
  SOUND_DATA_LOST = 9,
  SOUND_TRIGGER = 10,
  SOUND_NO_ACTIVITY = 11,
  SOUND_ACTIVITY = 12,
};

// Time class 0..4 of a token-pass time in 50 ns ticks at a bit-rate index
// (0 = 10 MBit/s .. 9 = 19.5 kBit/s; above 9 counts as 9): thresholds
// {500, 1600, 3200, 6400} ticks doubled with each index; class 0 when at most
// the first, ..., 4 above the fourth. Classes 0..3 are the extended time-out
// settings (standard, x 4, x 8, x 16).
uint32_t ClassifyTimeByBitRate(uint32_t ticks, uint32_t bitRateIndex);

}  // namespace vx
