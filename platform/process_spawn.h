// Starting a helper program: posix_spawn with an explicit argument vector,
// no shell; the child inherits only the standard descriptors (everything
// this program opens is close-on-exec). A started program is collected as
// soon as it ends (it never stays a zombie while this program runs).
// Which thread: any.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vx {

struct SpawnResult {
  pid_t pid = 0;   // > 0 when started
  int error = 0;   // errno-style code when not started
  bool ok() const { return pid > 0; }
};

// argv[0] is the program's path; the program is not looked up in PATH.
SpawnResult SpawnProgram(const std::string& path, const std::vector<std::string>& args);

// Collects the exit status of started programs that have ended, without
// waiting (those that could not be watched as they ran).
void ReapEndedChildren();

}  // namespace vx
