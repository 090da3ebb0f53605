#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vx {

void SetCurrentThreadPriority(ThreadPriority priority) {
  // On Linux a nice value applies to a single thread when given its tid.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  const int nice = priority == ThreadPriority::Highest ? -10 : 0;
  (void)setpriority(PRIO_PROCESS, tid, nice);
}

}  // namespace vx
