// Texts of time stamps, time differences and counters as every window, export
// and print shows them, and the names of the ARCNET line symbols.
//
// Time stamps are 64-bit counts of 50 ns ticks since 1970-01-01 00:00 UTC and
// are shown in local time. Values are cut, never rounded. Every function
// returns its text and keeps no state: any thread may call them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Sign prefixes by sign mode: 0 none (unsigned), 1 negative, 2 zero or positive.
inline constexpr std::array<std::string_view, 3> g_SignTexts = {"", "-", "+"};

namespace vx {

// Fixed number conventions of all texts.
inline constexpr char kDecimalPoint = '.';
inline constexpr char kThousandsSeparator = ',';

// Statistics row formats.
inline constexpr uint32_t kStatFormatCount = 1;
inline constexpr uint32_t kStatFormatTime = 2;
inline constexpr uint32_t kStatFormatBytes = 3;
inline constexpr uint32_t kStatFormatThousandths = 4;

// "HH:MM:SS.mmm,uuu.t" in local time, with the date "YYYY-MM-DDTHH:MM:SS..."
// in front when withDate is set. The whole 64-bit second count is converted,
// so times after 2038 are shown as well.
std::string FormatTimeStamp(uint64_t ticks, bool withDate);

// "MM/DD/YYYY HH:MM:SS" in local time; "00/00/0000 00:00:00" when the
// seconds have no local time.
std::string FormatDateTime(int64_t seconds);

// A time difference in µs (up to 1 ms), ms (up to 1 s) or s, for example
// "123.4 µs", "12.345 ms", "61.728 s", "> 10,000 s". With isSigned the text
// starts with "-" or "+". Without it a negative value still gets its "-".
// The text is UTF-8 ("µ" is two bytes).
std::string FormatTimeDiff(bool isSigned, int64_t ticks);

// Puts a thousands separator between every group of three characters,
// counted from the end, never after a leading "-": "-1234567" -> "-1,234,567".
std::string InsertThousandSeparators(std::string_view digits);

// A statistics value by its row format: count and bytes with separators,
// time as FormatTimeDiff without sign, thousandths as "1,234.567". An unknown
// format gives the empty text.
std::string FormatStatValue(uint32_t format, int64_t value);

// The text without its thousands separators: "1,234,567" -> "1234567".
std::string RemoveThousandSeparators(std::string_view text);

// "PAC", "ITT", "NAK", "FBE" or "ACK" for the symbol bytes 0x01, 0x04, 0x15,
// 0x85 and 0x86; the empty text for any other byte.
std::string GetArcnetSymbolName(uint8_t symbol);

}  // namespace vx
