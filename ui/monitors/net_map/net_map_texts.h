// The net map's string-table texts.
#pragma once

#include <cstdint>

#include "common/res_text.h"

namespace vx::ui {

// These values are the keys by which ResText finds the texts, so a number changed here must be
// changed in the string table too.
inline constexpr uint32_t kIdNetMapCaption = 21016;
inline constexpr uint32_t kIdQuickInfoTitle = 61300;
inline constexpr uint32_t kIdIttDiff = 61301;
inline constexpr uint32_t kIdInactiveSince = 61302;
inline constexpr uint32_t kIdReconfiguringSince = 61303;
inline constexpr uint32_t kIdActiveSince = 61304;
// Used twice in the quick information: as the label for a state other than 0, 2 or 3, and as the
// time when none is known.
inline constexpr uint32_t kIdNotAvailable = 61305;
inline constexpr uint32_t kIdVisualizedData = 61306;
inline constexpr uint32_t kIdNetstateOfNode = 61307;
inline constexpr uint32_t kIdMaximum = 61308;
inline constexpr uint32_t kIdNodeCell = 61309;  // "Node %u"
// The menu's popups and the toolbar's name.
inline constexpr uint32_t kIdMenuProgram = 61310;
inline constexpr uint32_t kIdMenuNetMap = 61311;
inline constexpr uint32_t kIdMenuDisplay = 61312;
inline constexpr uint32_t kIdMenuNodes = 61313;
inline constexpr uint32_t kIdNetMapToolBar = 61314;

// Commands (the text of each is its tool tip).
inline constexpr uint32_t kCmdHexadecimal = 40002;
// The number also forms the action's object name, 40003 giving cmd40003. The tool bar's list uses
// 0 for a separator, so no command may be 0.
inline constexpr uint32_t kCmdDecimal = 40003;
inline constexpr uint32_t kCmdClearInactive = 40004;
inline constexpr uint32_t kCmdResetErrors = 40005;
inline constexpr uint32_t kCmdClose = 40021;
inline constexpr uint32_t kCmdAcknowledge = 40075;
inline constexpr uint32_t kCmdHelp = 40076;
inline constexpr uint32_t kCmdKeepChanges = 40079;
inline constexpr uint32_t kCmdConnect = 40090;
inline constexpr uint32_t kCmdRefresh = 40098;
inline constexpr uint32_t kCmdMapping = 40123;

}  // namespace vx::ui
