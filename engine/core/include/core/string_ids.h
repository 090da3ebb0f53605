// String-table IDs that the engine uses by name. The texts live in
// res/string_table.inc.
#pragma once

#include <cstdint>

namespace vx::ids {

inline constexpr uint32_t kError = 110;            // "Error"
inline constexpr uint32_t kWarning = 111;          // "Warning"
inline constexpr uint32_t kInformation = 112;      // "Information"
inline constexpr uint32_t kUserDecision = 113;     // "User decision"

inline constexpr uint32_t kElementTypeFirst = 280; // element type names 280..290
inline constexpr uint32_t kTriggerEventFirst = 350;// trigger event names 350..363
inline constexpr uint32_t kSoundEventFirst = 370;  // sound event names 370..382
inline constexpr uint32_t kAlarmEventFirst = 450;  // alarm event names 450..462

inline constexpr uint32_t kNodeMapCorrupt = 3110;   // node map file corrupted, defaults used

inline constexpr uint32_t kLogTypeNameFirst = 246; // log type names 246..275 (not in bit order)
inline constexpr uint32_t kLogClassNameFirst = 302;// log class names 302..307

inline constexpr uint32_t kSimulationFileCorrupt = 3201;
inline constexpr uint32_t kRecordFileNotOpened = 3202;
inline constexpr uint32_t kWriteErrorDiskFull = 3203;
inline constexpr uint32_t kSimulationFileNotOpened = 3204;
inline constexpr uint32_t kReorganizeFailed = 3205;
inline constexpr uint32_t kStreamError = 3206;
inline constexpr uint32_t kDisconnecting = 3207;     // "VEL MORANTIX is disconnecting..."
inline constexpr uint32_t kReorganizing = 3208;      // "Reorganizing record file..."
inline constexpr uint32_t kPleaseWait = 3209;        // "Please wait...."
inline constexpr uint32_t kWriteErrorLogfile = 3214;
inline constexpr uint32_t kDifferentExtTimeout = 3220;
inline constexpr uint32_t kWrongPageSize = 3263;     // with the node as number

inline constexpr uint32_t kParamReadError = 3230;    // "Read error (Parameterfile)"
inline constexpr uint32_t kParamCorrupt = 3231;      // "Parameterfile corrupt"
inline constexpr uint32_t kParamWriteError = 3232;   // "Write error (Parameterfile)"

inline constexpr uint32_t kCaptureNotStarted = 25000; // "The capture could not be started."
inline constexpr uint32_t kReplayNotStarted = 25001;  // "The replay could not be started."

// Texts of this program's own, beyond the original table: IDs from 61000.
inline constexpr uint32_t kLogInUseElsewhere = 61100;     // the log file is locked by another instance
inline constexpr uint32_t kPluginDataDropped = 61101;     // with the plug-in's name for %s
inline constexpr uint32_t kPluginsServedElsewhere = 61102;// another instance owns the main socket

}  // namespace vx::ids
