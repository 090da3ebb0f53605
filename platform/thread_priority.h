// Best-effort thread priority. Which thread: the thread whose priority changes.
#pragma once

namespace vx {

enum class ThreadPriority { Normal, Highest };

// Raises or restores the calling thread's priority when the system allows it;
// a refusal (no privilege) is not an error.
void SetCurrentThreadPriority(ThreadPriority priority);

}  // namespace vx
