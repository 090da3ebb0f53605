// The command line of the program without windows: every option and value
// checked before anything starts. Which thread: the main thread, at start.
#pragma once

#include <string>
#include <vector>

namespace vx {

struct CommandLine {
  int seconds = 0;         // 0: until interrupted (a replay: to its end)
  std::string recordFile;  // as given; empty: no recording
  std::string replayFile;  // as given; empty: a capture
  bool fast = false;
  bool help = false;         // --help: the usage on standard output
  bool checkOnly = false;    // --check-arguments: the check alone, nothing run
  std::string error;         // a usage error, naming what was wrong
};

// The arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage line and, with details, what each option does and the exit codes.
std::string UsageText(bool details);

}  // namespace vx
