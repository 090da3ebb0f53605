// String-table IDs of the log window, its list and its dialogs. The texts
// live in res/string_table.inc. Command IDs double as the IDs of the
// commands' tooltip texts.
#pragma once

#include <cstdint>

namespace vx::ui::log_ids {

// Column headers.
inline constexpr uint32_t kColNumber = 216;
inline constexpr uint32_t kColEventType = 217;
inline constexpr uint32_t kColTimestamp = 218;
inline constexpr uint32_t kColSender = 219;
inline constexpr uint32_t kColReceiver = 220;
inline constexpr uint32_t kColInfo = 221;

// Titles, file filters and messages.
inline constexpr uint32_t kTitle = 2003;                 // "Log"
inline constexpr uint32_t kLogFilter = 230;              // "Logfiles (*.qal)|..."
inline constexpr uint32_t kTextFilter = 234;             // "Textfiles (*.txt)|..."
inline constexpr uint32_t kPleaseWait = 210;
inline constexpr uint32_t kSetTimeMark = 501;
inline constexpr uint32_t kTimeMarkDiff = 502;           // "%s (Ref=%lu)"
inline constexpr uint32_t kSelectRangeFirst = 3026;
inline constexpr uint32_t kExportNotCreated = 3215;
inline constexpr uint32_t kExportWriteError = 3216;
inline constexpr uint32_t kSelectProtocolItem = 3223;
inline constexpr uint32_t kSyncItemNotVisible = 3224;
inline constexpr uint32_t kError = 175;
inline constexpr uint32_t kWarning = 182;
inline constexpr uint32_t kInformation = 183;
inline constexpr uint32_t kAppName = 21000;             // the caption of the print messages

// Commands.
inline constexpr uint32_t kCmdHelp = 40084;
inline constexpr uint32_t kCmdClose = 40085;
inline constexpr uint32_t kCmdLoad = 40086;
inline constexpr uint32_t kCmdSave = 40087;
inline constexpr uint32_t kCmdClear = 40088;
inline constexpr uint32_t kCmdSettings = 40089;
inline constexpr uint32_t kCmdConnect = 40090;
inline constexpr uint32_t kCmdPrint = 40094;
inline constexpr uint32_t kCmdViewFilter = 40095;
inline constexpr uint32_t kCmdSyncToApe = 40097;
inline constexpr uint32_t kCmdNewestVisible = 40110;
inline constexpr uint32_t kCmdSetTimeMark = 40121;
inline constexpr uint32_t kCmdTimeMarkDiff = 40122;
inline constexpr uint32_t kCmdNodeIdHex = 40133;
inline constexpr uint32_t kCmdNodeIdDecimal = 40134;
inline constexpr uint32_t kCmdNodeIdAlias = 40135;

// Texts of our own: menus, names of controls without a text, messages.
inline constexpr uint32_t kMenuProgram = 27000;          // "Velmorantix"
inline constexpr uint32_t kMenuLog = 27001;              // "Log"
inline constexpr uint32_t kMenuSpecials = 27002;         // "Specials"
inline constexpr uint32_t kMenuSave = 27003;
inline constexpr uint32_t kMenuLoad = 27004;
inline constexpr uint32_t kMenuPrint = 27005;
inline constexpr uint32_t kMenuClear = 27006;
inline constexpr uint32_t kMenuHelp = 27007;
inline constexpr uint32_t kMenuClose = 27008;
inline constexpr uint32_t kMenuSettings = 27009;
inline constexpr uint32_t kMenuViewFilter = 27010;
inline constexpr uint32_t kMenuNewestVisible = 27011;
inline constexpr uint32_t kMenuSyncToApe = 27012;
inline constexpr uint32_t kNodeIdHexName = 27013;
inline constexpr uint32_t kNodeIdDecimalName = 27014;
inline constexpr uint32_t kNodeIdAliasName = 27015;
inline constexpr uint32_t kToolBarName = 27016;
inline constexpr uint32_t kListName = 27017;             // the list's accessible name
inline constexpr uint32_t kPageComboName = 27018;
inline constexpr uint32_t kFileNameEditName = 27019;
inline constexpr uint32_t kPrintDocument = 27020;        // "VELMORANTIX Log"
inline constexpr uint32_t kPrinterNoInit = 27021;        // "Printer wouldn't initalize"
inline constexpr uint32_t kPrinterNoPage = 27022;        // "Could not start page"
inline constexpr uint32_t kPdfFilter = 27023;            // print to a file without a printer
inline constexpr uint32_t kPrintToPdfCaption = 27024;
inline constexpr uint32_t kFileNameNotStored = 27025;

}  // namespace vx::ui::log_ids
