// The disk check before a run that records: the free space of the file
// system that holds the record file, judged against 5 MB, 20 MB and a tenth
// of the drive.
//
// Threads: any (pure functions).
#pragma once

#include <optional>
#include <string>

#include "platform/system_info.h"

namespace vx {

enum class DiskVerdict {
  Enough,    // start without a word
  Low,       // below 20 MB or below a tenth of the drive: warning, the start goes on
  TooLow,    // below 5 MB: error, no start
  Unknown,   // the free space cannot be determined: warning, the start goes on
};
DiskVerdict JudgeDiskSpace(const std::optional<DiskSpace>& space);

// The folder whose file system holds the record file (a bare name lies in
// the program directory).
std::string RecordFileFolder(const std::string& recordFileName);

// The text of a verdict's box for the folder; empty for Enough.
std::string DiskVerdictText(DiskVerdict verdict, const std::string& folder);

}  // namespace vx
