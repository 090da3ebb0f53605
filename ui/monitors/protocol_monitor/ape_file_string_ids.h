// String-table IDs of the protocol monitor's trace files, text export and
// PAC detail. The texts live in res/string_table.inc.
#pragma once

#include <cstdint>

namespace vx::ui::ape_file_ids {

inline constexpr uint32_t kTimestamp = 152;
inline constexpr uint32_t kSender = 153;
inline constexpr uint32_t kReceiver = 154;
inline constexpr uint32_t kLength = 155;
inline constexpr uint32_t kDecimal = 180;         // the mode button in hexadecimal mode
inline constexpr uint32_t kHexDecimal = 181;      // the mode button in decimal mode
inline constexpr uint32_t kDetailPrintTitle = 214;  // "Datapacket detailview"
inline constexpr uint32_t kElementNumber = 215;

inline constexpr uint32_t kTraceFilter = 26200;
inline constexpr uint32_t kCannotCreate = 26201;
inline constexpr uint32_t kCannotOpen = 26202;
inline constexpr uint32_t kCannotWrite = 26203;
inline constexpr uint32_t kCannotRead = 26204;
inline constexpr uint32_t kShortRecord = 26205;
inline constexpr uint32_t kDataCutShort = 26206;
inline constexpr uint32_t kImpossibleType = 26207;
inline constexpr uint32_t kDetailTitle = 26208;
inline constexpr uint32_t kPacketHeader = 26209;
inline constexpr uint32_t kSid = 26210;
inline constexpr uint32_t kDid = 26211;
inline constexpr uint32_t kHeaderLength = 26212;
inline constexpr uint32_t kTime = 26213;
inline constexpr uint32_t kPrint = 26214;
inline constexpr uint32_t kPacketContents = 26215;
inline constexpr uint32_t kColAddress = 26216;
inline constexpr uint32_t kColData = 26217;
inline constexpr uint32_t kColAscii = 26218;
inline constexpr uint32_t kOk = 26219;
inline constexpr uint32_t kPdfFilter = 26220;
inline constexpr uint32_t kSaveCaption = 26221;
inline constexpr uint32_t kLoadCaption = 26222;
inline constexpr uint32_t kPdfCaption = 26223;
inline constexpr uint32_t kNotATrace = 26224;

}  // namespace vx::ui::ape_file_ids
