// The window-title suffix: the first line of "nameext.txt" in the working
// directory, appended (after a blank) to every window title.
// Thread: the GUI thread (read once at start-up).
#pragma once

#include <string>
#include <string_view>

namespace vx::ui {

inline constexpr const char* kTitleSuffixFile = "nameext.txt";
inline constexpr std::size_t kTitleSuffixMax = 63;

// The suffix of the file's first bytes: at most 63 bytes, cut at the first
// carriage return or line feed (and at a NUL byte).
std::string TitleSuffixOf(std::string_view fileStart);

// Reads the suffix from the file; empty without the file.
std::string ReadTitleSuffix(const std::string& path);

// The suffix of this run (empty when none); set once at start-up.
const std::string& TitleSuffix();
void SetTitleSuffix(std::string suffix);

// "name" or "name suffix".
std::string WithTitleSuffix(std::string_view name);

}  // namespace vx::ui
