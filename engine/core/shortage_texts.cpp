/*
 * Builds the texts for a lack of memory or threads, with what was being attempted on a second line
 * if it is given, and shows the memory one through the host.
 */
#include "core/shortage_texts.h"

#include "core/host.h"
#include "core/string_ids.h"
#include "core/string_table.h"

namespace vx {

namespace {

constexpr uint32_t kTxtNotEnoughMemory = 21034;  // "Not enough memory"
constexpr const char* kNoThread = "A thread could not be started (limit on threads)";

std::string WithWhat(std::string text, std::string_view what) {
  if (!what.empty()) {
    text += '\n';
    text += what;
  }
  return text;
}

}  // namespace

std::string NoMemoryText(std::string_view what) { return WithWhat(ResString(kTxtNotEnoughMemory), what); }

std::string NoThreadText(std::string_view what, ThreadShortage why) {
  return why == ThreadShortage::ThreadLimit ? WithWhat(kNoThread, what) : NoMemoryText(what);
}

void ShowNoMemory(std::string_view what) noexcept {
  // Building the texts needs memory too and may throw; swallowing that keeps noexcept from ending
  // the program.
  try {
    Host().ShowMessage({NoMemoryText(what), ResString(ids::kError), BoxIcon::Error, kMainWindow});
  } catch (...) {
  }
}

}  // namespace vx
