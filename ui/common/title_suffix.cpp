/*
 * Cuts the window-title suffix out of a file's first bytes and keeps it in one process-wide string
 * that WithTitleSuffix appends after a blank.
 */
#include "common/title_suffix.h"

#include "platform/file_io.h"

namespace vx::ui {

namespace {
std::string g_szNameExt;
}  // namespace

std::string TitleSuffixOf(std::string_view fileStart) {
  std::string_view text = fileStart.substr(0, kTitleSuffixMax);
  // The explicit length 3 keeps the NUL in the search set; without it the literal would end there
  // and just CR and LF would cut.
  const std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3));
  if (end != std::string_view::npos) text = text.substr(0, end);
  return std::string(text);
}

std::string ReadTitleSuffix(const std::string& path) {
  const FileBytes file = ReadFileBytes(path, kTitleSuffixMax);
  if (file.status != ReadStatus::Ok) return {};
  return TitleSuffixOf(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
}

const std::string& TitleSuffix() { return g_szNameExt; }

void SetTitleSuffix(std::string suffix) { g_szNameExt = std::move(suffix); }

std::string WithTitleSuffix(std::string_view name) {
  std::string out(name);
  if (!g_szNameExt.empty()) out += ' ' + g_szNameExt;
  return out;
}

}  // namespace vx::ui
