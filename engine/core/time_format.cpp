// Time stamps, dates and time differences as texts.
#include <cstdio>
#include <ctime>

#include "core/element_stream.h"
#include "core/text_format.h"

namespace vx {

namespace {

// Local time of a second count; false when it has none.
bool ToLocalTime(int64_t seconds, std::tm& out) {
  const auto t = static_cast<std::time_t>(seconds);
  if (static_cast<int64_t>(t) != seconds) return false;
  return localtime_r(&t, &out) != nullptr;
}

}  // namespace

std::string FormatTimeStamp(uint64_t ticks, bool withDate) {
  const uint64_t seconds = ticks / kTicksPerSecond;
  char text[64] = {};
  std::tm tm{};
  if (ToLocalTime(static_cast<int64_t>(seconds), tm)) {
    std::strftime(text, sizeof text, withDate ? "%Y-%m-%dT%H:%M:%S" : "%H:%M:%S", &tm);
  } else {
    std::snprintf(text, sizeof text, "%s", withDate ? "0000-00-00T00:00:00" : "00:00:00");
  }
  // The rest of the second in 100 ns units: milliseconds, microseconds and
  // tenths of a microsecond.
  const auto rest = static_cast<unsigned>((ticks - seconds * kTicksPerSecond) / 2);
  const unsigned ms = rest / 10'000;
  const unsigned us = (rest - ms * 10'000) / 10;
  const unsigned tenths = rest % 10;
  char fraction[32];
  std::snprintf(fraction, sizeof fraction, ".%03u%c%03u%c%01u", ms, kThousandsSeparator, us,
                kDecimalPoint, tenths);
  return std::string(text) + fraction;
}

std::string FormatDateTime(int64_t seconds) {
  std::tm tm{};
  if (!ToLocalTime(seconds, tm)) return "00/00/0000 00:00:00";
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04lld %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                static_cast<long long>(tm.tm_year) + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string FormatTimeDiff(bool isSigned, int64_t ticks) {
  // A negative value always shows its sign; the unsigned mode is meant for
  // values that are never negative.
  const bool negative = ticks < 0;
  const std::string_view sign = g_SignTexts[negative ? 1 : (isSigned ? 2 : 0)];
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
  const uint64_t v = magnitude / 2;  // 100 ns units
  char text[64];
  if (v <= 10'000) {
    const auto u = static_cast<unsigned>(v / 10);
    std::snprintf(text, sizeof text, "%.*s%u%c%01u \u00B5s", static_cast<int>(sign.size()),
                  sign.data(), u, kDecimalPoint, static_cast<unsigned>(v - u * 10ull));
  } else if (v <= 10'000'000) {
    const auto u = static_cast<unsigned>(v / 10);  // µs
    const unsigned ms = u / 1'000;
    std::snprintf(text, sizeof text, "%.*s%u%c%03u ms", static_cast<int>(sign.size()),
                  sign.data(), ms, kDecimalPoint, u - ms * 1'000);
  } else if (const uint64_t w = v / 10'000; w <= 10'000'000) {  // ms
    const auto ms = static_cast<unsigned>(w);
    const unsigned s = ms / 1'000;
    std::snprintf(text, sizeof text, "%.*s%u%c%03u s", static_cast<int>(sign.size()),
                  sign.data(), s, kDecimalPoint, ms - s * 1'000);
  } else {
    std::snprintf(text, sizeof text, "> %.*s10%c000 s", static_cast<int>(sign.size()),
                  sign.data(), kThousandsSeparator);
  }
  return text;
}

}  // namespace vx
