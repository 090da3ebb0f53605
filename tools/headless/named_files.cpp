/*
 * Checks a replay file by really opening it, and a record file by asking only for its type and
 * permissions, so the check leaves no file behind. Both functions give an empty string for a
 * usable file, else one line that Told() builds from the path and an error number.
 */
#include "named_files.h"

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"

namespace vx {

namespace {

std::string Told(const char* what, const std::string& path, int error) {
  return std::string(what) + " \"" + path + "\": " + OpenErrorText(error);
}

}  // namespace

std::string ReplayFileProblem(const std::string& path) {
  const OpenedFile file = OpenRegularFile(path, FileAccess::Read);
  return file ? std::string() : Told("Cannot replay", path, file.error);
}

std::string RecordFileProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return Told("Cannot record into", path, kNotRegularFile);
    if (::access(path.c_str(), W_OK) != 0) return Told("Cannot record into", path, errno);
    return {};
  }
  // ENOENT alone means a file still to be made; another stat failure, such as a folder that may
  // not be searched, is told as it is.
  if (errno != ENOENT) return Told("Cannot record into", path, errno);
  // A new file: its folder must exist and take it.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) return Told("Cannot record into", path, errno);
  if (!S_ISDIR(dir.st_mode)) return Told("Cannot record into", path, ENOTDIR);
  // Making a new entry in a folder takes write and search permission together.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return Told("Cannot record into", path, errno);
  return {};
}

}  // namespace vx
