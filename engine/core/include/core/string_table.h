// The string table: IDs to texts. Which thread: any (read-only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// The text of an ID, or nothing when the table lacks it.
std::optional<std::string_view> FindResString(uint32_t id);

// The text of an ID; a missing ID gives "Missed ResID=<id>".
std::string ResString(uint32_t id);

// Formats a table text that holds one number conversion (%u, %d, %i, %x, %X,
// optionally with l) with the number; the rest of the text is kept as it is
// ("%%" becomes "%"). Never interprets any other conversion.
std::string FormatWithNumber(std::string_view format, int64_t number);

}  // namespace vx

// Loads the entry into the buffer, cut to it. A missing entry writes
// "Missed ResID=%u" cut to size - 1 characters; the result is then its length,
// or 0 when it did not fit. Otherwise the result is the length delivered.
int LoadResString(uint32_t id, char* buffer, std::size_t size);
