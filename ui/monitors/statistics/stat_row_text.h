// The texts of a statistics row as the statistics view and the statistics
// export show them, and the sort keys of the view's columns. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "network/stat_entry.h"

namespace vx::ui {

// The mark texts by Mark 0 to 4: " ", "!", "S", "A", "X".
inline constexpr std::string_view g_StatMarkTexts[5] = {" ", "!", "S", "A", "X"};
// The level names by the highest level bit.
inline constexpr std::string_view g_StatLevelNames[4] = {"L0", "L1", "L2", "L3"};

// A row is shown (or exported) when its levels share a bit with the mask.
inline bool LevelsMeet(uint32_t levels, uint32_t mask) { return (levels & mask) != 0; }

// "L0" to "L3" for the highest of bits 0 to 3 (L0 when none above bit 0).
std::string_view StatLevelText(uint32_t levels);
// The mark's text; a mark outside 0 to 4 shows as " ".
std::string_view StatMarkText(uint32_t mark);
// A value or difference in the row's format.
std::string StatValueText(const S_STAT_ENTRY& row, uint64_t value);
// A time in seconds as "MM/DD/YYYY HH:MM:SS" (local time).
std::string StatTimeText(uint64_t seconds);

// A shown number read back: thousands separators removed, the leading
// decimal integer (with its sign) as a signed 64-bit value; 0 when there is
// none.
int64_t StatTextAsNumber(std::string_view text);

// The sort key after a click on a column (the key shared by all views).
uint32_t NextStatSortKey(int column, uint32_t key);

}  // namespace vx::ui
