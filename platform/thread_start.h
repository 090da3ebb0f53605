// Starting a thread that may not be had, and telling why it could not: the
// address space for its stack (as under `prlimit --as`) or the system's or
// the user's limit on threads. A thread's start can fail in both ways with
// the same error, so the cause is found by trying to map a stack's size.
//
// Threads: any.
#pragma once

#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace vx {

enum class ThreadShortage {
  Memory,       // no address space for the thread's stack (or its start record)
  ThreadLimit,  // the memory was there: a limit on threads refused it
};

// The address space a new thread's stack takes (the process's default).
std::size_t DefaultThreadStackBytes();

// Why a thread that was just refused could not be started.
ThreadShortage WhyNoThread();

// The same from what was found: whether a stack's size could be mapped.
constexpr ThreadShortage ThreadShortageOf(bool stackMappable) {
  return stackMappable ? ThreadShortage::ThreadLimit : ThreadShortage::Memory;
}

// Starts thread with body; false when no thread could be had (thread is
// then left as it was). Never throws.
template <typename Thread, typename... Args>
bool TryStartThread(Thread& thread, Args&&... args) noexcept {
  try {
    thread = Thread(std::forward<Args>(args)...);
    return true;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

// Under an address-space limit the allocator keeps to one heap (a heap of
// its own for each thread reserves tens of megabytes of address space that
// the element ring and the threads' stacks then cannot have), and threads
// started from now on get stacks of kLimitedStackBytes (none of the
// program's threads needs more) instead of the system's 8 MiB. Call at
// start-up, before the program's threads exist (the engine's start-up calls
// it too, for the program without windows; a second call changes nothing);
// no limit: nothing changes.
inline constexpr std::size_t kLimitedStackBytes = std::size_t{2} << 20;
void FitToAddressLimit();

}  // namespace vx
