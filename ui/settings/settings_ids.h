// String-table IDs of the settings dialogs' texts.
#pragma once

#include <cstdint>

namespace vx::ui::ids {

// Texts with the program's own IDs
inline constexpr uint32_t kSenderIdSelection = 167;      // "Sender ID Selection"
// Title of the node choice for trigger events that pick receivers. kFilterReceiverIdSelection has
// the same wording under an ID of its own, so a change to one text leaves the other as it is.
inline constexpr uint32_t kReceiverIdSelection = 168;    // "Receiver ID Selection" (trigger events)
inline constexpr uint32_t kNodeIdSelection = 169;        // "Node ID Selection"
inline constexpr uint32_t kErrorCaption = 175;           // "Error"
inline constexpr uint32_t kTransmitterIdSelection = 178; // "Transmitter ID Selection"
inline constexpr uint32_t kFilterReceiverIdSelection = 179; // "Receiver ID Selection"
inline constexpr uint32_t kDecimal = 180;                // "Decimal"
inline constexpr uint32_t kHexDecimal = 181;             // "Hex-decimal"
inline constexpr uint32_t kWarningCaption = 182;         // "Warning"
inline constexpr uint32_t kInformationCaption = 183;     // "Information"
inline constexpr uint32_t kFilterSettings = 188;         // "Filter settings"
inline constexpr uint32_t kParameterFileFilter = 212;
inline constexpr uint32_t kNodeMapFilter = 228;
// Goes through FileDialogFilterOf, so the table text must keep its form of label and pattern pairs
// separated by "|". A plain label without a pattern would give an empty filter.
inline constexpr uint32_t kSoundFileFilter = 315;
// Also a marker: the sound dialog compares the chosen item with this text to tell "no sound" from
// a file name. Both sides must read it through this ID.
inline constexpr uint32_t kSoundNone = 316;              // "(None)"
inline constexpr uint32_t kNoEntrySelected = 3111;

// Window texts (IDs of the settings dialogs' own range, 24000..24299)
inline constexpr uint32_t kOk = 24000;
inline constexpr uint32_t kCancel = 24001;
inline constexpr uint32_t kApply = 24002;
inline constexpr uint32_t kHelpAmp = 24003;              // "&Help"
// The help button caption of the sound and the trigger dialog.
inline constexpr uint32_t kHelpDots = 24004;             // "Help..."

inline constexpr uint32_t kSetAll = 24010;
inline constexpr uint32_t kClearAll = 24011;
inline constexpr uint32_t kInvert = 24012;
inline constexpr uint32_t kIdSelected = 24013;
inline constexpr uint32_t kIdNotSelected = 24014;

inline constexpr uint32_t kSettingsTitle = 24020;
inline constexpr uint32_t kBusSpeed = 24021;
inline constexpr uint32_t kExtTimeouts = 24022;
inline constexpr uint32_t kCompatibility = 24023;
inline constexpr uint32_t kToolTips = 24024;
inline constexpr uint32_t kAlwaysOnTop = 24025;
inline constexpr uint32_t kContextHelp = 24026;
inline constexpr uint32_t kSave = 24027;
inline constexpr uint32_t kLoad = 24028;
inline constexpr uint32_t kPlugins = 24029;
inline constexpr uint32_t kExtended = 24030;
inline constexpr uint32_t kSoundButton = 24031;
inline constexpr uint32_t kNotAvailable = 24032;         // "n.a."
// The range has no room behind it: an eleventh speed would be 24050, the first time-out text.
inline constexpr uint32_t kBitRateFirst = 24040;         // ten bus speeds 24040..24049
// Also closed on both sides: 24053 is the last one, and 24054 is already the first network type.
inline constexpr uint32_t kExtTimeoutFirst = 24050;      // four time-outs 24050..24053
inline constexpr uint32_t kNetworkTypeFirst = 24054;     // "ARCNET", "CIRCLINK"

inline constexpr uint32_t kExtendedTitle = 24060;
inline constexpr uint32_t kEventActivation = 24061;
inline constexpr uint32_t kIttAlwaysOn = 24062;
inline constexpr uint32_t kIttFirstNode = 24063;
inline constexpr uint32_t kPacData = 24064;
inline constexpr uint32_t kCircLink = 24065;
inline constexpr uint32_t kPageSize = 24066;
inline constexpr uint32_t kFpga8Bit = 24067;
inline constexpr uint32_t kFbeTimeoutIsError = 24068;

// Used twice in the sound dialog, as the window title and as the title of the group around the
// file list.
inline constexpr uint32_t kSoundTitle = 24070;
inline constexpr uint32_t kUseSounds = 24071;
inline constexpr uint32_t kEvent = 24072;
inline constexpr uint32_t kFileDots = 24073;
inline constexpr uint32_t kTest = 24074;
// Shown when the encoded path is longer than an entry of the sound table can hold. The limit
// counts bytes, not characters.
inline constexpr uint32_t kSoundPathTooLong = 24075;
// The file list has no label, so this text is its accessible name.
inline constexpr uint32_t kSoundFile = 24076;

inline constexpr uint32_t kRecordingFilter = 24080;
inline constexpr uint32_t kPacFilter = 24081;
inline constexpr uint32_t kFbeFilter = 24082;
// The eight IDs end right before kActivatePacFilter (24091), so a ninth class needs a new range.
inline constexpr uint32_t kClassFirst = 24083;           // "&PAC" .. "&EXTIN", 24083..24090
inline constexpr uint32_t kActivatePacFilter = 24091;
inline constexpr uint32_t kSenderIdButton = 24092;
inline constexpr uint32_t kReceiverIdButton = 24093;
inline constexpr uint32_t kOrConjunction = 24094;
inline constexpr uint32_t kAndConjunction = 24095;
inline constexpr uint32_t kActivateFbeFilter = 24096;
inline constexpr uint32_t kAsWithPac = 24097;

inline constexpr uint32_t kTriggerTitle = 24100;
inline constexpr uint32_t kTriggerModeActive = 24101;
inline constexpr uint32_t kMultiTrigger = 24102;
inline constexpr uint32_t kLevel = 24103;
// List index and stored value are the same number: 24104 is TriggerTarget 0 and 24105 is
// TriggerTarget 1. Swapping the two texts would change what a stored target means to the user.
// 24106 is taken by the next text.
inline constexpr uint32_t kTargetFirst = 24104;          // "Recordfile", "Protocol monitor"
inline constexpr uint32_t kTriggerEvent = 24106;
inline constexpr uint32_t kAttributes = 24107;
inline constexpr uint32_t kActive = 24108;
inline constexpr uint32_t kTimeout = 24109;
// This box and the CRC box need more than an active event: they stay disabled while PacDataOn is
// 0.
inline constexpr uint32_t kIncomplete = 24110;
inline constexpr uint32_t kCrcError = 24111;
inline constexpr uint32_t kPreCondition = 24112;
inline constexpr uint32_t kNodeSelection = 24113;
inline constexpr uint32_t kSidButton = 24114;
// Shares one button with kNidButton: the selected trigger event decides which of the two captions
// it carries. kSidButton belongs to a separate button with a fixed caption.
inline constexpr uint32_t kDidButton = 24115;
inline constexpr uint32_t kNidButton = 24116;
// Offset 0 (24117) is the text for EventIdLink 0 and offset 1 (24118) the text for EventIdLink 1,
// as the list index is stored directly.
inline constexpr uint32_t kLinkFirst = 24117;            // "AND", "OR"
inline constexpr uint32_t kPrePostTrigger = 24119;
inline constexpr uint32_t kPreTrigger = 24120;
inline constexpr uint32_t kPostTrigger = 24121;
// Last item of the post-trigger list and, like kSoundNone, a marker: the chosen text is compared
// with it before it is read as a number.
inline constexpr uint32_t kInfinite = 24122;
// The option has a picture in place of a caption, so this text serves as its tool tip and
// accessible name.
inline constexpr uint32_t kInvertedInput = 24123;

inline constexpr uint32_t kHwTriggerTitle = 24130;
inline constexpr uint32_t kEnable = 24131;

inline constexpr uint32_t kAlarmTitle = 24140;
inline constexpr uint32_t kAlarmEvent = 24141;
inline constexpr uint32_t kAlarmEventActive = 24142;
inline constexpr uint32_t kManualReset = 24143;
inline constexpr uint32_t kAutomaticReset = 24144;
inline constexpr uint32_t kSeconds = 24145;
inline constexpr uint32_t kSignalOutput = 24146;

inline constexpr uint32_t kNodeTableTitle = 24150;
inline constexpr uint32_t kNid = 24151;
inline constexpr uint32_t kDescription = 24152;
inline constexpr uint32_t kDefault = 24153;
inline constexpr uint32_t kLoadDots = 24154;
inline constexpr uint32_t kStoreDots = 24155;
inline constexpr uint32_t kModify = 24156;
inline constexpr uint32_t kNodeDescriptorTitle = 24157;
inline constexpr uint32_t kMax8Characters = 24158;
inline constexpr uint32_t kNodeMapFileLabel = 24159;
inline constexpr uint32_t kBadDescription = 24160;
inline constexpr uint32_t kNodeMapNotWritten = 24161;
inline constexpr uint32_t kNodeMapNotRead = 24162;

}  // namespace vx::ui::ids
