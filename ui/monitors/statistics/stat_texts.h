// The statistics windows' command and string-table IDs. A command's ID is
// also the ID of its tooltip text.
#pragma once

#include <cstdint>

namespace vx::ui::stat_ids {

// The help pages of the global and the node windows (their exports too).
inline constexpr char kGlobalHelpTopic[] = "::/html/idw_globalstatistics.htm";
// The export dialog opens this page for every caption other than kGlobalExportCaption.
inline constexpr char kNodeHelpTopic[] = "::/html/idw_localstatistics.htm";

// Commands.
inline constexpr uint32_t kCmdResetSelected = 40001;
inline constexpr uint32_t kCmdSnapshotSelected = 40006;
inline constexpr uint32_t kCmdResetAll = 40007;
inline constexpr uint32_t kCmdHold = 40010;
inline constexpr uint32_t kCmdSnapshotAll = 40018;
inline constexpr uint32_t kCmdClose = 40020;
inline constexpr uint32_t kCmdLevel0 = 40026;
inline constexpr uint32_t kCmdLevel1 = 40027;
inline constexpr uint32_t kCmdLevel2 = 40028;
// Not next to the other three: kCmdLevel0 + 3 would be 40029, so the command of a level cannot be
// computed from its bit.
inline constexpr uint32_t kCmdLevel3 = 40039;
inline constexpr uint32_t kCmdHelp = 40074;
inline constexpr uint32_t kCmdConnect = 40090;
inline constexpr uint32_t kCmdResetSelectedAllNodes = 40104;
inline constexpr uint32_t kCmdResetAllItemsAllNodes = 40105;
inline constexpr uint32_t kCmdResetAllStatistics = 40106;
inline constexpr uint32_t kCmdExport = 40109;

// Window captions.
inline constexpr uint32_t kGlobalCaption = 2002;  // "Global statistics"
inline constexpr uint32_t kNodeCaption = 2005;    // "Statistics on node: "

// Column headers (also the export's header texts).
inline constexpr uint32_t kColName = 143;
// The header IDs do not follow the column order. The export and the list model each list them by
// column, and both lists must change together when a column moves.
inline constexpr uint32_t kColLevel = 150;
// Heads column 2, the narrow one that the list centres.
inline constexpr uint32_t kColMark = 142;
inline constexpr uint32_t kColValue = 146;
inline constexpr uint32_t kColLastReset = 144;
// Heads the current value minus the snapshot value.
inline constexpr uint32_t kColDifference = 149;
inline constexpr uint32_t kColSnapshotTime = 145;
// Heads the time of the first change of the difference after a snapshot.
inline constexpr uint32_t kColFirst = 147;
// Heads the time of the latest change of the difference.
inline constexpr uint32_t kColLast = 148;
// The first header cell of the local export in both of its layouts.
inline constexpr uint32_t kNodeId = 129;  // "Node-ID"

// Export.
inline constexpr uint32_t kExportFilter = 226;
inline constexpr uint32_t kWriteFailure = 3105;
inline constexpr uint32_t kErrorCaption = 175;

// Menus.
inline constexpr uint32_t kMenuProgram = 28000;
inline constexpr uint32_t kMenuStatistics = 28001;
inline constexpr uint32_t kMenuReset = 28002;
inline constexpr uint32_t kMenuSnapshot = 28003;
inline constexpr uint32_t kMenuDisplayMode = 28004;
inline constexpr uint32_t kMenuConnect = 28010;
inline constexpr uint32_t kMenuHold = 28011;
inline constexpr uint32_t kMenuExport = 28012;
inline constexpr uint32_t kMenuHelp = 28013;
inline constexpr uint32_t kMenuClose = 28014;
inline constexpr uint32_t kMenuResetSelected = 28015;
inline constexpr uint32_t kMenuResetAll = 28016;
inline constexpr uint32_t kMenuResetAllStatistics = 28017;
inline constexpr uint32_t kMenuResetSelectedAllNodes = 28018;
inline constexpr uint32_t kMenuResetAllItemsAllNodes = 28019;
inline constexpr uint32_t kMenuSnapshotSelected = 28020;
inline constexpr uint32_t kMenuSnapshotAll = 28021;
// The four menu texts are consecutive, unlike the command IDs of the levels.
inline constexpr uint32_t kMenuLevel0 = 28022;  // to 28025

// Export dialogs.
inline constexpr uint32_t kGlobalExportCaption = 28030;
// Title of the group box around the level check boxes.
inline constexpr uint32_t kGlobalExportLevels = 28031;
inline constexpr uint32_t kLocalExportCaption = 28032;
// Label of the format list, used as its accessible name too.
inline constexpr uint32_t kLocalExportFormat = 28033;
inline constexpr uint32_t kLocalExportLevels = 28034;
// The dialog adds kFormat0 + i for i from 0 to 3, and the position in the list is the format
// number that Format() returns. The four texts must therefore stay consecutive and in this order.
inline constexpr uint32_t kFormat0 = 28035;  // to 28038
// The level's bit is added to this ID: the check box of level 2 takes text 28042.
inline constexpr uint32_t kLevelName0 = 28040;  // "L0" to "L3"

inline constexpr uint32_t kToolBarName = 28048;
// Accessible name of the statistics list.
inline constexpr uint32_t kListName = 28049;

}  // namespace vx::ui::stat_ids
