/*
 * Learns the default stack size of new threads, probes with it why a start was refused, and lowers
 * it to kLimitedStackBytes under an address-space limit, which later probes then use too.
 */
#include "platform/thread_start.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace vx {

std::size_t DefaultThreadStackBytes() {
  constexpr std::size_t kFallback = std::size_t{8} << 20;
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) != 0) return kFallback;
  std::size_t bytes = 0;
  if (pthread_attr_getstacksize(&attr, &bytes) != 0 || bytes == 0) bytes = kFallback;
  pthread_attr_destroy(&attr);
  return bytes;
}

ThreadShortage WhyNoThread() {
  const std::size_t bytes = DefaultThreadStackBytes();
  // PROT_NONE and MAP_NORESERVE make the probe cost address space alone, which is all it asks
  // about.
  void* probe = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return ThreadShortageOf(false);
  ::munmap(probe, bytes);
  return ThreadShortageOf(true);
}

void FitToAddressLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  ::mallopt(M_ARENA_MAX, 1);
  // A default already at 2 MiB or less is kept: the fit only lowers it.
  if (DefaultThreadStackBytes() <= kLimitedStackBytes) return;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  if (pthread_attr_setstacksize(&attr, kLimitedStackBytes) == 0) pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
}

}  // namespace vx
