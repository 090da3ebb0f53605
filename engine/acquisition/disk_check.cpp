/*
 * Judges from a drive's free and total bytes whether a recording has room, and words that verdict
 * for the user. The folder named in the text can be derived from the record file's name, with a
 * relative name resolved first.
 */
#include "acquisition/disk_check.h"

#include <cstdint>
#include <filesystem>

#include "core/string_table.h"
#include "platform/folders.h"

namespace vx {

namespace {

constexpr uint64_t kTooLowBytes = 5'242'880;  // 5 MB
constexpr uint64_t kLowBytes = 20'971'520;    // 20 MB
constexpr uint32_t kTxtDiskSpaceUnknown = 25002;  // "Free disk space on drive %s unknown"

}  // namespace

DiskVerdict JudgeDiskSpace(const std::optional<DiskSpace>& space) {
  if (!space) return DiskVerdict::Unknown;
  if (space->freeBytes < kTooLowBytes) return DiskVerdict::TooLow;
  // Ten times the free space below the total: less than a tenth is free.
  const bool underTenth = space->freeBytes <= UINT64_MAX / 10 && space->freeBytes * 10 < space->totalBytes;
  // Free space too large to multiply by ten without overflow counts as not under a tenth. With 100
  // GB in total, 8 GB free gives 80 < 100 and so Low, though far above 20 MB.
  if (space->freeBytes < kLowBytes || underTenth) return DiskVerdict::Low;
  return DiskVerdict::Enough;
}

std::string RecordFileFolder(const std::string& recordFileName) {
  std::filesystem::path path(recordFileName);
  if (!path.is_absolute()) path = std::filesystem::path(MakeProgramPath(recordFileName));
  const std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::string("/") : folder.string();
}

std::string DiskVerdictText(DiskVerdict verdict, const std::string& folder) {
  switch (verdict) {
    case DiskVerdict::TooLow:
      return "Disk space extremely low on drive " + folder + " (< 5 MB)\nRecording not possible!";
    case DiskVerdict::Low: return "Disk space low on drive " + folder + "\n(<20MB or <10%)";
    case DiskVerdict::Unknown: {
      std::string text = ResString(kTxtDiskSpaceUnknown);
      // Only the first placeholder is filled; a text without one is returned as it stands.
      if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, folder);
      return text;
    }
    case DiskVerdict::Enough: break;
  }
  return {};
}

}  // namespace vx
