// Counters and statistics values as texts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/text_format.h"

namespace vx {

// Accepts text of any length: a leading "-" is copied first and taken off the view, so it never
// counts towards a group. Empty text comes back empty.
std::string InsertThousandSeparators(std::string_view digits) {
  std::string out;
  if (!digits.empty() && digits.front() == '-') {
    out.push_back('-');
    digits.remove_prefix(1);
  }
  out.reserve(out.size() + digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The separator depends on how many characters are left, this one included: "1234567" gets one
    // at i = 1 (6 left) and i = 4 (3 left). The test for i = 0 keeps "123" from becoming ",123".
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(kThousandsSeparator);
    out.push_back(digits[i]);
  }
  return out;
}

std::string FormatStatValue(uint32_t format, int64_t value) {
  switch (format) {
    case kStatFormatCount:
    case kStatFormatBytes:
      return InsertThousandSeparators(std::to_string(value));
    case kStatFormatTime:
      return FormatTimeDiff(false, value);
    case kStatFormatThousandths: {
      const int64_t q = value / 1'000;
      const int64_t r = value % 1'000;  // same sign as value
      char fraction[16];
      // Padding to three digits keeps the place value: a remainder of 5 gives ".005". The sign is
      // dropped here because the whole part carries it.
      std::snprintf(fraction, sizeof fraction, "%c%03d", kDecimalPoint,
                    static_cast<int>(r < 0 ? -r : r));
      if (q != 0) return InsertThousandSeparators(std::to_string(q)) + fraction;
      // A quotient of 0 has no sign, so "-0" is written by hand: -5 gives "-0.005", while -1234567
      // takes the line above and gives "-1,234.567".
      return (r < 0 ? "-0" : "0") + std::string(fraction);
    }
    default:
      return {};
  }
}

std::string RemoveThousandSeparators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::copy_if(text.begin(), text.end(), std::back_inserter(out),
               [](char c) { return c != kThousandsSeparator; });
  return out;
}

std::string GetArcnetSymbolName(uint8_t symbol) {
  switch (symbol) {
    case 0x01: return "PAC";
    case 0x04: return "ITT";
    case 0x15: return "NAK";
    case 0x85: return "FBE";
    case 0x86: return "ACK";
    default: return {};
  }
}

}  // namespace vx
