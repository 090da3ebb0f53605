#include "platform/process_spawn.h"

#include <cerrno>
#include <mutex>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vx {

namespace {
std::mutex g_childMutex;
std::vector<pid_t> g_children;
}  // namespace

SpawnResult SpawnProgram(const std::string& path, const std::vector<std::string>& args) {
  SpawnResult result;
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.push_back(path);
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : owned) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  result.pid = pid;
  std::lock_guard lock(g_childMutex);
  g_children.push_back(pid);
  return result;
}

void ReapEndedChildren() {
  std::lock_guard lock(g_childMutex);
  for (auto it = g_children.begin(); it != g_children.end();) {
    int status = 0;
    const pid_t r = ::waitpid(*it, &status, WNOHANG);
    if (r == *it || (r < 0 && errno == ECHILD)) it = g_children.erase(it);
    else ++it;
  }
}

}  // namespace vx
