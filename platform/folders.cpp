/*
 * Decides where the program keeps its files and turns names into paths. The program directory is
 * worked out on first use, from the environment or the data folder, and kept in a global that bare
 * names are joined to. Names from a caller are resolved against the current folder instead.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace vx {

namespace {
std::mutex g_dirMutex;
std::string g_programDir;
bool g_programDirSet = false;
}  // namespace

void InitProgramDir() {
  std::lock_guard lock(g_dirMutex);
  if (g_programDirSet) return;
  const char* work = std::getenv("VELMORANTIX_WORKDIR");
  // An empty variable counts as unset. A relative value is made absolute now, so a later change of
  // the current folder does not move the directory.
  g_programDir = work && *work ? CallerPath(work) : DataFolder();
  EnsureFolder(g_programDir);
  if (!g_programDir.empty() && g_programDir.back() != '/') g_programDir += '/';
  g_programDirSet = true;
}

const std::string& ProgramDir() {
  if (!g_programDirSet) InitProgramDir();
  return g_programDir;
}

void SetProgramDirForTesting(std::string dir) {
  std::lock_guard lock(g_dirMutex);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  g_programDir = std::move(dir);
  g_programDirSet = true;
}

std::string XdgBaseFolder(const char* envName, std::string_view homeRelative) {
  // The XDG rules call for absolute paths, so a relative value is ignored.
  if (const char* xdg = std::getenv(envName); xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return std::string(home ? home : "/tmp") + "/" + std::string(homeRelative);
}

std::string DataFolder() { return XdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/Wexalithe-A/5.2"; }

bool EnsureFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // create_directories also returns false for a folder that was already there, so the answer comes
  // from looking afterwards.
  return std::filesystem::is_directory(path, ec);
}

bool IsBareName(std::string_view name) { return name.find('/') == std::string_view::npos; }

bool IsAbsolutePath(std::string_view name) { return !name.empty() && name.front() == '/'; }

std::string_view FileNamePart(std::string_view path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string MakeProgramPath(std::string_view name) {
  if (!IsBareName(name)) return std::string(name);
  return ProgramDir() + std::string(name);
}


std::string CallerPath(std::string_view name) {
  if (name.empty()) return {};
  std::filesystem::path path{std::string(name)};
  if (path.is_relative()) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    // Without a current folder the name stays as it was given.
    if (ec) return std::string(name);
    path = here / path;
  }
  // Works on the text alone: "/a/b/../c" becomes "/a/c" even when b is a link.
  return path.lexically_normal().string();
}

}  // namespace vx
