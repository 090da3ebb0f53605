/*
 * Statistics fields become display text here, and displayed numbers become values again for
 * sorting. The functions keep no state of their own.
 */
#include "monitors/statistics/stat_row_text.h"

#include <charconv>

#include "core/text_format.h"

namespace vx::ui {

std::string_view StatLevelText(uint32_t levels) {
  // Searches downwards, so the highest bit wins: levels 6 (binary 0110) gives "L2".
  for (int bit = 3; bit > 0; --bit)
    if (levels & (1u << bit)) return g_StatLevelNames[bit];
  return g_StatLevelNames[0];
}

std::string_view StatMarkText(uint32_t mark) { return mark < 5 ? g_StatMarkTexts[mark] : g_StatMarkTexts[0]; }

std::string StatValueText(const S_STAT_ENTRY& row, uint64_t value) {
  // The cast lets a difference below zero, which wraps as unsigned, reach the formatter as a
  // negative number.
  return FormatStatValue(row.Format, static_cast<int64_t>(value));
}

std::string StatTimeText(uint64_t seconds) { return FormatDateTime(static_cast<int64_t>(seconds)); }

int64_t StatTextAsNumber(std::string_view text) {
  const std::string plain = RemoveThousandSeparators(text);
  std::string_view s = plain;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // from_chars accepts a minus sign but no plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  // Parsing stops at the first character that is not a digit, so "12 x" gives 12.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // As far as it goes: the largest value of its sign.
    return !s.empty() && s.front() == '-' ? INT64_MIN : INT64_MAX;
  }
  return ec == std::errc() ? v : 0;
}

uint32_t NextStatSortKey(int column, uint32_t key) {
  // Repeated clicks alternate between two keys: column 3 goes to 5, then 6, then 5 again. The mark
  // column has no key and leaves the order as it is.
  switch (column) {
    case 0: return key == 1 ? 2 : 1;
    case 1: return key == 3 ? 4 : 3;
    case 3: return key == 5 ? 6 : 5;
    case 4: return key == 7 ? 8 : 7;
    case 5: return key == 9 ? 10 : 9;
    case 6: return 11;
    case 7: return key == 13 ? 14 : 13;
    case 8: return key == 15 ? 16 : 15;
    default: return key;
  }
}

}  // namespace vx::ui
