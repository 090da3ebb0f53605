// Runs a piece of a test in a child process whose address space is limited,
// as `prlimit --as` limits a program.
#pragma once

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace vx::test {

// A sanitizer's shadow memory takes terabytes of address space: limits on
// it cannot be tested in such a build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressLimitTestable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kAddressLimitTestable = false;
#else
inline constexpr bool kAddressLimitTestable = true;
#endif
#else
inline constexpr bool kAddressLimitTestable = true;
#endif

// The process's address space now (VmSize), in bytes.
inline uint64_t AddressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  uint64_t kib = 0;
  while (status >> key) {
    if (key == "VmSize:") {
      status >> kib;
      break;
    }
  }
  return kib * 1024;
}

// From now on new threads ask for a stack larger than any the C library
// keeps from ended threads, so each needs address space of its own.
inline void FreshThreadStacks() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{64} << 20);
  pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
}

// Takes what address space is left and the allocator's spare memory, kept
// until the process ends: from now on an allocation of more than a few
// bytes fails. For a child of RunWithAddressRoom only.
inline void TakeAllMemory() {
  for (std::size_t bytes = std::size_t{1} << 40; bytes >= 4096; bytes /= 2) {
    while (::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) != MAP_FAILED) {
    }
  }
  // Free chunks of every size the allocator still holds (kept where the
  // compiler cannot leave the allocations out).
  static void* volatile kept = nullptr;
  for (std::size_t bytes = std::size_t{1} << 20; bytes >= sizeof(void*); bytes /= 2) {
    while (void* p = std::malloc(bytes)) {
      *static_cast<void**>(p) = kept;
      kept = p;
    }
  }
}

// Runs body in a forked child whose address space may grow by `room` bytes
// beyond its size at the fork. Gives the child's exit code (body's result),
// or 128 plus the signal that ended it (an abort, an exception escaping
// body included, gives 134).
inline int RunWithAddressRoom(uint64_t room, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = AddressSpaceBytes() + room;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(120);
    // An exception escaping ends the child as it would end the program.
    const int code = [&]() noexcept { return body(); }();
    std::fflush(nullptr);
    ::_exit(code);
  }
  if (pid < 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vx::test
