#include "platform/process_spawn.h"

#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "platform/thread_start.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace vx {

namespace {

// A descriptor that becomes readable when the process ends (-1 where the
// system has none).
int ProcessFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u)); }

// The programs started here, collected as soon as they end: a thread of its
// own waits on a process descriptor of each. A child whose descriptor or
// thread cannot be had is collected by ReapEndedChildren.
class ChildReaper {
 public:
  ChildReaper() = default;
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;
  ~ChildReaper() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
  }

  void Add(pid_t pid) {
    std::lock_guard lock(mutex_);
    Child child{pid, UniqueFd(ProcessFd(pid))};
    children_.push_back(std::move(child));
    if (children_.back().fd && StartThreadLocked()) Wake();
  }

  void ReapEnded() {
    std::lock_guard lock(mutex_);
    for (auto it = children_.begin(); it != children_.end();) {
      if (Collect(it->pid)) it = children_.erase(it);
      else ++it;
    }
  }

 private:
  struct Child {
    pid_t pid = 0;
    UniqueFd fd;  // readable once the child has ended
  };

  // True when the child's status has been collected (or is no longer ours).
  static bool Collect(pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  }

  bool StartThreadLocked() {
    if (thread_.joinable()) return true;
    if (!wake_) wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_) return false;
    return TryStartThread(thread_, &ChildReaper::Run, this);
  }

  void Wake() {
    if (!wake_) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
  }

  void Run() {
    std::vector<pollfd> fds;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        fds.assign(1, pollfd{wake_.get(), POLLIN, 0});
        for (const Child& c : children_) {
          if (c.fd) fds.push_back(pollfd{c.fd.get(), POLLIN, 0});
        }
      }
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      if (fds[0].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake_.get(), &count, sizeof count);
      }
      std::lock_guard lock(mutex_);
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        for (auto it = children_.begin(); it != children_.end(); ++it) {
          if (it->fd.get() != fds[i].fd) continue;
          if (Collect(it->pid)) children_.erase(it);
          break;
        }
      }
    }
  }

  std::mutex mutex_;
  std::vector<Child> children_;
  UniqueFd wake_;
  bool stop_ = false;
  std::thread thread_;
};

ChildReaper& Reaper() {
  static ChildReaper reaper;
  return reaper;
}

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
  Reaper().Add(pid);
  return result;
}

void ReapEndedChildren() { Reaper().ReapEnded(); }

}  // namespace vx
