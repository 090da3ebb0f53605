// String-table IDs of the fingerprint window, its list and its two dialogs.
// The texts live in res/string_table.inc. Command IDs double as the IDs of
// the commands' tooltip texts.
#pragma once

#include <cstdint>

namespace vx::ui::fp_ids {

// Commands (menu, toolbar, keys).
inline constexpr uint32_t kCmdConnect = 40090;
inline constexpr uint32_t kCmdHelp = 40115;
inline constexpr uint32_t kCmdCompare = 40116;
inline constexpr uint32_t kCmdCreate = 40124;
inline constexpr uint32_t kCmdLoad = 40125;
inline constexpr uint32_t kCmdSave = 40126;
inline constexpr uint32_t kCmdCancel = 40127;
inline constexpr uint32_t kCmdNodeIdHex = 40128;
inline constexpr uint32_t kCmdNodeIdDecimal = 40129;
inline constexpr uint32_t kCmdNodeIdAlias = 40130;
inline constexpr uint32_t kCmdPrint = 40140;
inline constexpr uint32_t kCmdInfo = 40142;

inline constexpr uint32_t kTitle = 2004;           // "Fingerprint"
inline constexpr uint32_t kFileFilter = 231;       // "Fingerprint files (*.csv)|..."
inline constexpr uint32_t kSelectRangeFirst = 3026;
inline constexpr uint32_t kInformation = 112;
inline constexpr uint32_t kAppTitle = 21000;       // "VELMORANTIX"

// The help page of the window and its information dialog.
inline constexpr char kHelpTopic[] = "::/html/idw_fingerprint.htm";

// Menus and window parts.
inline constexpr uint32_t kMenuProgram = 29000;
inline constexpr uint32_t kMenuFingerprint = 29001;
inline constexpr uint32_t kMenuConnect = 40090;    // "Connect/Disconnect [F2]"
inline constexpr uint32_t kMenuCreate = 29003;
inline constexpr uint32_t kMenuLoad = 29004;
inline constexpr uint32_t kMenuSave = 29005;
inline constexpr uint32_t kMenuCompare = 29006;
inline constexpr uint32_t kMenuPrint = 29007;
inline constexpr uint32_t kMenuInfo = 29008;
inline constexpr uint32_t kMenuHelp = 29009;
inline constexpr uint32_t kMenuCancel = 29010;
inline constexpr uint32_t kMenuDisplayMode = 29011;
inline constexpr uint32_t kMenuHex = 29012;
inline constexpr uint32_t kMenuDecimal = 29013;
inline constexpr uint32_t kMenuAlias = 29014;
inline constexpr uint32_t kToolBarName = 29015;
inline constexpr uint32_t kListName = 29016;
inline constexpr uint32_t kProgressName = 29017;

// Column headers, in column order.
inline constexpr uint32_t kColSid = 29020;
inline constexpr uint32_t kColumnHeaders[8] = {29020, 29021, 29022, 29023, 29024, 29025, 29026, 29027};

// Messages.
inline constexpr uint32_t kNoInternalFingerprint = 29030;
inline constexpr uint32_t kCannotLoad = 29031;   // "%s": the full path
inline constexpr uint32_t kCannotSave = 29032;   // "%s": the full path
inline constexpr uint32_t kNoDifferences = 29033;
inline constexpr uint32_t kDifferent = 29034;
inline constexpr uint32_t kCancelBeforeClose = 29035;
inline constexpr uint32_t kPrinterInit = 29036;
inline constexpr uint32_t kStartPage = 29037;
inline constexpr uint32_t kPrintDocument = 29038;
inline constexpr uint32_t kNewFile = 29039;
inline constexpr uint32_t kRefTitle = 29040;

// The description dialog.
inline constexpr uint32_t kDescTitle = 29050;
inline constexpr uint32_t kDescText = 29051;
inline constexpr uint32_t kDescLocation = 29052;
inline constexpr uint32_t kOk = 29053;

// The information dialog (title kMenuInfo).
inline constexpr uint32_t kInfoCurrent = 29061;
inline constexpr uint32_t kInfoReference = 29062;
inline constexpr uint32_t kInfoDate = 29063;
inline constexpr uint32_t kInfoTolerance = 29064;
inline constexpr uint32_t kInfoPrecision = 29065;
inline constexpr uint32_t kInfoBitRate = 29066;
inline constexpr uint32_t kInfoLocation = 29067;
inline constexpr uint32_t kInfoDescription = 29068;
inline constexpr uint32_t kInfoNs = 29069;        // "%d ns"
inline constexpr uint32_t kNoValue = 29070;       // "---"

// Printing.
inline constexpr uint32_t kPrintTitle = 29080;
inline constexpr uint32_t kPrintNs = 29081;       // "%d [ns]"
inline constexpr uint32_t kPrintRowFailed = 29082;
inline constexpr uint32_t kPdfFilter = 29083;

}  // namespace vx::ui::fp_ids
