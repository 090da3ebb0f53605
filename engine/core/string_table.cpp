/*
 * Looks up texts by number and fills a number into a format text. The entries are sorted and
 * checked for duplicates at compile time, so FindResString() can use a binary search without any
 * set-up or lock. ResString() and LoadResString() build on it and give a "Missed ResID" text for
 * an unknown ID.
 */
#include "core/string_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace vx {

namespace {

struct Entry {
  uint32_t id;
  const char* text;
};

constexpr Entry kEntries[] = {
#include "string_table.inc"
};

// The table's blocks may come in any order: it is sorted by ID here, once,
// at compile time.
constexpr auto SortedTable() {
  std::array<Entry, std::size(kEntries)> table{};
  std::copy(std::begin(kEntries), std::end(kEntries), table.begin());
  std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
  return table;
}
constexpr auto kTable = SortedTable();

constexpr bool Unique() {
  // Comparing neighbours is enough because equal IDs stand side by side in the sorted table.
  for (std::size_t i = 1; i < kTable.size(); ++i)
    if (kTable[i - 1].id == kTable[i].id) return false;
  return true;
}
static_assert(Unique(), "string table IDs must be unique");

}  // namespace

std::optional<std::string_view> FindResString(uint32_t id) {
  const auto end = kTable.end();
  const auto it = std::lower_bound(kTable.begin(), end, id,
                                    [](const Entry& e, uint32_t v) { return e.id < v; });
  // lower_bound gives the first entry not below id, which may be a larger ID or the end.
  if (it == end || it->id != id) return std::nullopt;
  return std::string_view(it->text);
}

std::string ResString(uint32_t id) {
  if (auto t = FindResString(id)) return std::string(*t);
  return "Missed ResID=" + std::to_string(id);
}

// Replaces the first %u, %d, %i, %x or %X, with any number of l before the letter, and turns %%
// into %. Other text is copied as it is: "%lu of %u" with 5 gives "5 of %u".
std::string FormatWithNumber(std::string_view format, int64_t number) {
  std::string out;
  bool done = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    std::size_t j = i + 1;
    if (format[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    while (j < format.size() && format[j] == 'l') ++j;
    const char conv = j < format.size() ? format[j] : '\0';
    if (!done && (conv == 'u' || conv == 'd' || conv == 'i' || conv == 'x' || conv == 'X')) {
      char buf[32];
      // The unsigned and hex forms cut the number to 32 bits, the signed ones keep all 64: -1
      // gives 4294967295 with %u but -1 with %d.
      if (conv == 'u') std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(static_cast<uint32_t>(number)));
      else if (conv == 'x') std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(static_cast<uint32_t>(number)));
      else if (conv == 'X') std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(static_cast<uint32_t>(number)));
      else std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(number));
      out += buf;
      done = true;
      i = j;
    } else {
      out += '%';
    }
  }
  return out;
}

}  // namespace vx

// Returns the number of characters copied without the final zero, or the full length when there is
// no buffer. A known text that is too long is cut and the cut length returned.
int LoadResString(uint32_t id, char* buffer, std::size_t size) {
  if (auto text = vx::FindResString(id)) {
    if (!buffer || size == 0) return static_cast<int>(text->size());
    const std::size_t n = std::min(text->size(), size - 1);
    std::memcpy(buffer, text->data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  if (!buffer || size == 0) return 0;
  char missed[32];
  const int len = std::snprintf(missed, sizeof missed, "Missed ResID=%u", id);
  const std::size_t n = std::min(static_cast<std::size_t>(len), size - 1);
  std::memcpy(buffer, missed, n);
  buffer[n] = '\0';
  // Unlike a known text, a cut "Missed" text returns 0: "Missed ResID=7" has 14 characters, so a
  // size of 15 returns 14 and a size of 14 returns 0.
  return static_cast<std::size_t>(len) <= size - 1 ? len : 0;
}
