// String-table IDs of the protocol monitor window and its list. The texts
// live in res/string_table.inc. Command IDs double as the IDs of the
// commands' tooltip texts.
#pragma once

#include <cstdint>

namespace vx::ui::ape_ids {

// Column headers.
inline constexpr uint32_t kColNumber = 4700;
// Each number has to agree with its entry in the string table, so a constant can't be renumbered
// here alone.
inline constexpr uint32_t kColType = 4701;
inline constexpr uint32_t kColTimestamp = 4702;
inline constexpr uint32_t kColTimediff = 4703;
inline constexpr uint32_t kColStatus = 4704;
inline constexpr uint32_t kColSender = 4705;
inline constexpr uint32_t kColReceiver = 4706;
inline constexpr uint32_t kColLength = 4707;
// Last of the column headers; 4709 is unassigned in this header.
inline constexpr uint32_t kColData = 4708;

// Status parts.
inline constexpr uint32_t kTransmissionTrys = 4710;
// Also the caption of a check box in the search dialog, so rewording the text changes both places.
inline constexpr uint32_t kIncomplete = 4711;
// Shared with the search dialog in the same way.
inline constexpr uint32_t kCrcError = 4712;
// Separate from kSearchKindTimeout and kSearchAboveTimeout, which have their own texts for the
// search dialog.
inline constexpr uint32_t kTimeout = 4713;
inline constexpr uint32_t kAle = 4714;
inline constexpr uint32_t kDidError = 4715;
inline constexpr uint32_t kExtinTtl = 4716;
inline constexpr uint32_t kExtinOpto = 4717;
inline constexpr uint32_t kExtinRising = 4718;
inline constexpr uint32_t kExtinFalling = 4719;
inline constexpr uint32_t kNotAvailable = 4720;
// End of the status parts; 4722 to 4729 are unassigned here.
inline constexpr uint32_t kEndOfBuffer = 4721;

// Window texts and messages.
inline constexpr uint32_t kTitle = 4730;            // "Protocol monitor"
inline constexpr uint32_t kHighlightFirst = 4731;   // "First of all highlight an element"
inline constexpr uint32_t kSearchNotFound = 4732;   // "Search element not found"
inline constexpr uint32_t kSyncItemNotVisible = 4733;
inline constexpr uint32_t kPacFilterActive = 4734;
inline constexpr uint32_t kFbeFilterActive = 4735;
inline constexpr uint32_t kTimedPrepared = 4736;
inline constexpr uint32_t kTimedActive = 4737;
inline constexpr uint32_t kTimedFinished = 4738;
// The slider bar uses this text twice, as the button's caption and as its accessible name.
inline constexpr uint32_t kPageBack = 4739;         // "<<"
inline constexpr uint32_t kPageForward = 4740;      // ">>"
// An accessible name, announced by assistive tools and not drawn on the slider.
inline constexpr uint32_t kSliderName = 4741;
inline constexpr uint32_t kMenuFile = 4742;
inline constexpr uint32_t kMenuViewFilter = 4743;
inline constexpr uint32_t kMenuRecordMode = 4744;
inline constexpr uint32_t kMenuSpecials = 4745;
inline constexpr uint32_t kMenuHelp = 4746;
inline constexpr uint32_t kListName = 4747;
inline constexpr uint32_t kToolBarName = 4748;
inline constexpr uint32_t kTimedNoTime = 4749;      // "?"
inline constexpr uint32_t kSelectLogEntry = 4750;   // "Select a log entry first"
inline constexpr uint32_t kSyncNotPossible = 4751;  // "Synchronization not possible"
inline constexpr uint32_t kPacDetailView = 4752;
inline constexpr uint32_t kSetTimeMark = 4753;
// Takes a string and then an unsigned long. A reworded or translated text has to keep both
// placeholders in this order.
inline constexpr uint32_t kTimeMarkRef = 4754;     // "%s (Ref=%lu)"
inline constexpr uint32_t kMonitorTriggerArmed = 4755;
inline constexpr uint32_t kMonitorTriggerFired = 4756;
inline constexpr uint32_t kNotEnoughMemory = 4757;
// Only 4759 remains before the menu texts start at 4760, so further messages need numbers from
// another block.
inline constexpr uint32_t kTriggerModeNotAvailable = 4758;

// Commands (menu texts 1xxxx above are separate: tooltips use these IDs).
inline constexpr uint32_t kCmdConnect = 40090;
// A command number also selects a tooltip text, so changing one affects both uses. The commands
// are not listed in numerical order; look through the whole block before picking a new number.
inline constexpr uint32_t kCmdStartStop = 40063;
inline constexpr uint32_t kCmdSave = 40082;
inline constexpr uint32_t kCmdLoad = 40081;
inline constexpr uint32_t kCmdPrint = 40093;
inline constexpr uint32_t kCmdUpdate = 40062;
inline constexpr uint32_t kCmdHelp = 40071;
inline constexpr uint32_t kCmdClose = 40053;
inline constexpr uint32_t kCmdViewPac = 40047;
inline constexpr uint32_t kCmdViewAck = 40048;
inline constexpr uint32_t kCmdViewNak = 40049;
inline constexpr uint32_t kCmdViewFbe = 40050;
inline constexpr uint32_t kCmdViewItt = 40051;
inline constexpr uint32_t kCmdViewRecon = 40052;
// This ID and kCmdViewExtin lie apart from the other view commands, 40047 to 40052. A range test
// over those six would miss them.
inline constexpr uint32_t kCmdViewUnknown = 40067;
inline constexpr uint32_t kCmdViewExtin = 40111;
inline constexpr uint32_t kCmdRingBuffer = 40065;
inline constexpr uint32_t kCmdStopWhenFull = 40066;
inline constexpr uint32_t kCmdSearch = 40068;
inline constexpr uint32_t kCmdSearchNext = 40077;
inline constexpr uint32_t kCmdSearchPrevious = 40078;
inline constexpr uint32_t kCmdClear = 40061;
inline constexpr uint32_t kCmdRecordingFilter = 40073;
inline constexpr uint32_t kCmdSettings = 40064;
inline constexpr uint32_t kCmdTrigger = 40099;
inline constexpr uint32_t kCmdTimedRecording = 40107;
inline constexpr uint32_t kCmdNewestVisible = 40112;
inline constexpr uint32_t kCmdSyncToLog = 40096;
// The three node ID commands are consecutive, 40136 to 40138, and are the highest command numbers
// in this block.
inline constexpr uint32_t kCmdNodeIdHex = 40136;
inline constexpr uint32_t kCmdNodeIdDecimal = 40137;
inline constexpr uint32_t kCmdNodeIdAlias = 40138;

// Menu texts of the commands (command ID + 10000 would collide; own block).
inline constexpr uint32_t kMenuTextFirst = 4760;  // 4760.. in the order of kMenuCommands

// Search, settings and printing (IDs of this window's own range 26000..26199).
inline constexpr uint32_t kSearchTitle = 26000;
// Title of the group box around the kinds and their conditions.
inline constexpr uint32_t kSearchFor = 26001;
// From here to kSearchKindDid there is one text per kind, 26002 to 26012. The dialog reads them
// through its kKindButtons table, so the order there decides which button gets which text, not the
// numbers here.
inline constexpr uint32_t kSearchKindPac = 26002;
inline constexpr uint32_t kSearchKindAck = 26003;
inline constexpr uint32_t kSearchKindFbe = 26004;
inline constexpr uint32_t kSearchKindNak = 26005;
inline constexpr uint32_t kSearchKindItt = 26006;
inline constexpr uint32_t kSearchKindUnknown = 26007;
inline constexpr uint32_t kSearchKindRecon = 26008;
inline constexpr uint32_t kSearchKindExtin = 26009;
inline constexpr uint32_t kSearchKindAle = 26010;
inline constexpr uint32_t kSearchKindTimeout = 26011;
inline constexpr uint32_t kSearchKindDid = 26012;
// Caption of the check box that adds a condition to a kind; it is not a kind itself.
inline constexpr uint32_t kSearchAboveTimeout = 26013;
inline constexpr uint32_t kSearchSid = 26014;
// One label text for three fields, in the PAC, FBE and ITT rows. The accessible names 26019 to
// 26021 tell those fields apart.
inline constexpr uint32_t kSearchDid = 26015;
inline constexpr uint32_t kSearchData = 26016;
inline constexpr uint32_t kSearchPosition = 26017;
// This and the next five are accessible names of the edit fields, while the visible labels are the
// shorter texts above.
inline constexpr uint32_t kSearchSidName = 26018;
inline constexpr uint32_t kSearchPacDidName = 26019;
inline constexpr uint32_t kSearchFbeDidName = 26020;
inline constexpr uint32_t kSearchIttDidName = 26021;
inline constexpr uint32_t kSearchDataName = 26022;
inline constexpr uint32_t kSearchPositionName = 26023;
inline constexpr uint32_t kSearchDirection = 26024;
inline constexpr uint32_t kSearchForward = 26025;
inline constexpr uint32_t kSearchBackward = 26026;
inline constexpr uint32_t kSearchButton = 26027;
// The settings dialog has its own cancel text, kSettingsCancel, so the two can be worded
// separately.
inline constexpr uint32_t kSearchCancel = 26028;
// The search dialog hands on the position as plain text and shows neither this message nor the
// next one.
inline constexpr uint32_t kInvalidPacDataPosition = 26029;
inline constexpr uint32_t kInvalidPacDataRange = 26030;
inline constexpr uint32_t kSettingsTitle = 26040;
// Serves as the row's label and as the combo's accessible name, as do the next two.
inline constexpr uint32_t kSettingsBufferSize = 26041;
inline constexpr uint32_t kSettingsMaxView = 26042;
// The row holds two radio buttons and the interval combo; the combo takes its accessible name from
// this text.
inline constexpr uint32_t kSettingsUpdate = 26043;
inline constexpr uint32_t kSettingsTimed = 26044;
inline constexpr uint32_t kSettingsManually = 26045;
// Alternates with kSettingsAtOnceNote in one label beside the buffer size. This is the text shown
// until SetBufferSizeAtOnce is called.
inline constexpr uint32_t kSettingsRestartNote = 26046;
inline constexpr uint32_t kSettingsColumns = 26047;
inline constexpr uint32_t kSettingsTimestamp = 26048;
inline constexpr uint32_t kSettingsTimediff = 26049;
inline constexpr uint32_t kSettingsWithDate = 26050;
inline constexpr uint32_t kSettingsSameAsBuffer = 26051;
inline constexpr uint32_t kSettingsFollowsConnect = 26052;
inline constexpr uint32_t kSettingsOk = 26053;
inline constexpr uint32_t kSettingsCancel = 26054;
// Last of the settings texts in this run; 26056 to 26059 are unassigned here.
inline constexpr uint32_t kSettingsHelp = 26055;
inline constexpr uint32_t kPrintDocument = 26060;
inline constexpr uint32_t kPrinterNoInit = 26061;
inline constexpr uint32_t kCouldNotStartPage = 26062;
inline constexpr uint32_t kAppTitle = 26063;
inline constexpr uint32_t kPrintFont = 26064;
inline constexpr uint32_t kPrintPdfTitle = 26065;
inline constexpr uint32_t kPrintPdfFilter = 26066;
// Belongs to the settings dialog although its number lies among the printing texts.
inline constexpr uint32_t kSettingsAtOnceNote = 26067;
inline constexpr uint32_t kPrintRangeCaption = 26068;
inline constexpr uint32_t kPrintRangeAll = 26069;
// The highest number used so far in the window's range; 26071 to 26199 are still unassigned in
// this header.
inline constexpr uint32_t kPrintRangeSelection = 26070;
// Lies outside the window's own range, so it is no starting point for numbering new texts.
inline constexpr uint32_t kSelectRangeFirst = 3026;  // "First select a range in the 'view'"

}  // namespace vx::ui::ape_ids
