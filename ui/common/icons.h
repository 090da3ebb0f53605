// The program's pictures by their resource numbers: status pane icons, the
// application icon and the splash picture. All are SVG files of our own in
// res/icons (resource prefix ":/icons").
#pragma once

#include <QIcon>
#include <QString>

namespace vx::ui {

namespace icon {
inline constexpr int kApplication = 128;
inline constexpr int kConnectIdle = 186;
inline constexpr int kNeutral = 187;
inline constexpr int kConnectOnline = 188;
inline constexpr int kNetNoActivity = 189;
inline constexpr int kConnectSimulation = 190;
inline constexpr int kNetOk = 191;
inline constexpr int kNetErrors = 192;
inline constexpr int kDataOverflow = 193;
inline constexpr int kSplash = 207;
inline constexpr int kFpgaError = 208;
inline constexpr int kTriggerArmed = 227;
inline constexpr int kTriggerFired = 228;
inline constexpr int kTimedPrepared = 255;
inline constexpr int kTimedActive = 256;
inline constexpr int kTimedFinished = 257;
inline constexpr int kRecon = 261;
inline constexpr int kTimeouts = 262;
inline constexpr int kAlarmActive = 271;
inline constexpr int kAlarmSet = 272;
// The protocol monitor's own panes (9 to 11).
inline constexpr int kPacFilter = 197;
inline constexpr int kFbeFilter = 198;
inline constexpr int kApeTimedFinished = 258;
inline constexpr int kApeTimedPrepared = 259;
inline constexpr int kApeTimedActive = 260;
}  // namespace icon

// The resource path of a picture (":/icons/....svg"); empty for a number
// that has no picture.
QString IconPath(int id);

// The icon of a number (loaded once and kept); a null icon for an unknown
// number.
QIcon Icon(int id);

// The application icon (128), of the main dialog and every window.
QIcon ApplicationIcon();

}  // namespace vx::ui
