// Program directory, data folder and the path rules of the program.
// Which thread: any (the program directory is fixed once at start-up).
#pragma once

#include <string>
#include <string_view>

namespace vx {

// The program directory, with a trailing "/": the per-user working folder,
// $VELMORANTIX_WORKDIR when it holds an absolute path, else the data folder;
// created when missing. The same whichever folder the program is started
// from. Fixed by the first call to InitProgramDir.
void InitProgramDir();
const std::string& ProgramDir();
// Tests and launchers may pin it.
void SetProgramDirForTesting(std::string dir);

// A per-user base folder of the XDG rules: $envName when it holds an
// absolute path, else the home folder ($HOME, else the password entry, else
// "/tmp") + "/" + homeRelative. Without a trailing "/".
std::string XdgBaseFolder(const char* envName, std::string_view homeRelative);

// $XDG_DATA_HOME (default ~/.local/share) + "/Wexalithe-A/5.2", without a
// trailing "/". Not created here.
std::string DataFolder();
// Creates a folder and its parents; true when it exists afterwards.
bool EnsureFolder(const std::string& path);

// A bare name holds no "/".
bool IsBareName(std::string_view name);
// A name that starts with "/" is absolute.
bool IsAbsolutePath(std::string_view name);
// The file name part of a stored path; both "/" and "\" separate folders
// (names from files written on Windows).
std::string_view FileNamePart(std::string_view path);
// A bare name is taken relative to the program directory; any other name is
// returned as it is.
std::string MakeProgramPath(std::string_view name);
// A file named on a command line: a relative name is taken from the folder
// the program was started from (the caller's current folder). Returned
// absolute, "." and ".." steps removed; empty for an empty name.
std::string CallerPath(std::string_view name);

}  // namespace vx
