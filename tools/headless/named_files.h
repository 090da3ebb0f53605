// The files named on the command line, looked at before the run starts, so
// that one that cannot be used is told with its full path and the reason.
// Which thread: the main thread, at start.
#pragma once

#include <string>

namespace vx {

// Empty when the file can be opened for a replay, else the line that tells
// why not: `Cannot replay "/full/path": No such file or directory`.
std::string ReplayFileProblem(const std::string& path);
// Empty when the file can be created or written, else the line that tells
// why not. Nothing is created or changed.
std::string RecordFileProblem(const std::string& path);

}  // namespace vx
